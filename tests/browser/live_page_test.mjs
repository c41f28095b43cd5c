// The live page in Debian's Chromium against kestrane-log --simulate --serve:
// tiles that show the simulator's readings and change, a trouble code with
// its text, the tiles chosen kept in the browser, the page marked stale when
// the session ends, and a request without the token refused beyond loopback.
// Leaves phone-sized screenshots in the folder given.
import { spawn } from "node:child_process";
import { chromium } from "playwright-core";

const [logTool, artefacts] = process.argv.slice(2);
const kPhone = { width: 390, height: 844 };

function fail(message) {
    console.error(`FAIL: ${message}`);
    process.exit(1);
}

// kestrane-log with the given options; resolves with the page's address once it says it.
function startServing(options) {
    const child = spawn(logTool, ["--simulate", "--no-record", ...options], { stdio: ["ignore", "ignore", "pipe"] });
    let said = "";
    return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`no address said: ${said}`)), 10000);
        child.stderr.on("data", chunk => {
            said += chunk;
            const found = said.match(/serving the live page at (\S+)/);
            if (found) {
                clearTimeout(timer);
                resolve({ child, url: found[1] });
            }
        });
        child.on("exit", code => reject(new Error(`kestrane-log ended with ${code}: ${said}`)));
    });
}

const tilesText = page => page.locator("#tiles").innerText();

// Polls from here: the page's own policy forbids the evaluated code of
// Playwright's waitForFunction, as it should.
async function eventually(check, timeoutMs) {
    for (const end = Date.now() + timeoutMs; Date.now() < end;) {
        if (await check()) return true;
        await new Promise(resolve => setTimeout(resolve, 250));
    }
    return false;
}

async function livePage(browser) {
    const { child, url } = await startServing(["--serve", "127.0.0.1:0", "--duration", "60"]);
    const page = await browser.newPage({ viewport: kPhone });
    await page.goto(url);
    await page.waitForSelector(".tile[data-reading='Engine speed'] .value", { timeout: 10000 });
    const rpm = await page.locator(".tile[data-reading='Engine speed'] .value").innerText();
    if (!/^\d+$/.test(rpm) || Number(rpm) < 500) fail(`engine speed tile: ${rpm}`);
    if ((await page.locator("#state").innerText()) !== "live") fail("the page is not live");
    const first = await tilesText(page);
    if (!await eventually(async () => (await tilesText(page)) !== first, 15000)) fail("the tiles did not change");
    await page.waitForSelector(".code:text('86 LOW RATIO')", { timeout: 20000 })
        .catch(() => fail("the simulator's code 86 did not appear with its text"));
    if (!/cycles\/s \(\d+ %\)/.test(await page.locator("#link").innerText())) fail("no link figures");
    await page.screenshot({ path: `${artefacts}/live-page.png` });
    // The block-learn table below the charts fills as the cycles come.
    const counted = async () => (await page.locator("#cells td[data-cycles]").evaluateAll(
        cells => cells.reduce((sum, cell) => sum + Number(cell.dataset.cycles), 0)));
    const before = await counted();
    if (!await eventually(async () => (await counted()) > before, 5000)) fail("the cell table did not fill");
    if ((await page.locator("#cells tr").count()) !== 13) fail("the cell table has not its 12 rows and a header");
    await page.locator("#cells").screenshot({ path: `${artefacts}/live-page-cells.png` });
    // Landscape: everything on one screen, the last tile whole.
    await page.setViewportSize({ width: kPhone.height, height: kPhone.width });
    await page.waitForTimeout(500);
    const lastTile = await page.locator(".tile").last().boundingBox();
    if (lastTile.y + lastTile.height > kPhone.width) fail(`the last tile is cut in landscape: ${JSON.stringify(lastTile)}`);
    for (const chart of await page.locator(".chart").all()) {
        const box = await chart.boundingBox();
        if (box.y + box.height > kPhone.width + 1) fail(`a chart is off the landscape screen: ${JSON.stringify(box)}`);
    }
    await page.screenshot({ path: `${artefacts}/live-page-landscape.png` });
    await page.setViewportSize(kPhone);

    // A tile past the limit set for it in the chooser turns to the warning colour.
    await page.click("#choose");
    await page.locator(".limit[data-reading='Engine speed'] input[data-side='above']").fill("100");
    await page.locator(".limit[data-reading='Engine speed'] input[data-side='above']").dispatchEvent("change");
    await page.click("#chooser button");
    if (!await eventually(async () => await page.locator(".tile.warning[data-reading='Engine speed']").count() === 1, 5000))
        fail("a tile past its limit did not warn");
    if (await page.locator(".tile.warning[data-reading='Road speed']").count() !== 0) fail("a tile within limits warns");

    // The tiles chosen stay chosen after a reload.
    await page.click("#choose");
    await page.locator("#choices label", { hasText: "Battery" }).locator("input").uncheck();
    await page.click("#chooser button");
    await page.reload();
    await page.waitForSelector(".tile[data-reading='Engine speed']");
    if (await page.locator(".tile[data-reading='Battery']").count() !== 0) fail("the tile choice was not kept");
    if (await page.locator(".tile.warning[data-reading='Engine speed']").count() !== 1) fail("the limit was not kept");
    // The charts come back whole after the reload: the server keeps the last minutes.
    const reader = (await fetch(url.replace(/\/$/, "") + "/feed")).body.getReader();
    let opened = "";
    while (!opened.includes("\n\n")) opened += new TextDecoder().decode((await reader.read()).value);
    reader.cancel();
    const opening = JSON.parse(opened.split("\n")[0].replace(/^data: /, ""));
    if (!opening.history || opening.history.points.length < 10) fail(`no history first on a new feed: ${JSON.stringify(opening).slice(0, 200)}`);

    // The session ends: the page says its data is stale.
    child.kill("SIGTERM");
    if (!await eventually(async () => (await page.locator("#state").innerText()).startsWith("STALE"), 10000)) {
        fail("the page did not mark its data stale");
    }
    await page.waitForTimeout(3500);
    // Both ages come from the same moment: the frame is at least as old as the silence.
    const banner = await page.locator("#link").innerText();
    const ages = banner.match(/No data for (\d+) s.*last good frame ([\d.]+) s ago/);
    if (!ages || Number(ages[2]) < Number(ages[1])) fail(`the stale banner contradicts itself: ${banner}`);
    await page.screenshot({ path: `${artefacts}/live-page-stale.png` });
    await page.close();
}

async function tokenBeyondLoopback() {
    const { child, url } = await startServing(["--serve", "0.0.0.0:0", "--duration", "20"]);
    try {
        const withToken = new URL(url.replace("0.0.0.0", "127.0.0.1"));
        if (!withToken.searchParams.get("token")) fail(`no token in the address said: ${url}`);
        const without = new URL(withToken);
        without.search = "";
        for (const path of ["/", "/app.js", "/feed"]) {
            without.pathname = path;
            const refused = await fetch(without);
            if (refused.status !== 401) fail(`${path} without the token: ${refused.status}`);
            if ((await refused.text()) !== "401 Unauthorized\n") fail(`${path} without the token said more`);
        }
        const page = await fetch(withToken);
        if (page.status !== 200) fail(`the page with its token: ${page.status}`);
        if (!page.headers.get("content-security-policy")?.includes("script-src 'self'")) fail("no CSP");
        const wrong = new URL(withToken);
        wrong.searchParams.set("token", "0".repeat(32));
        if ((await fetch(wrong)).status !== 401) fail("a wrong token was let in");
    } finally {
        child.kill("SIGTERM");
    }
}

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
try {
    await livePage(browser);
    await tokenBeyondLoopback();
} finally {
    await browser.close();
}
console.log("live page: all checks passed");
