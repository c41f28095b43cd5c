// The live page: tiles of the chosen readings, the set trouble codes, the
// link's figures, strip charts of the last minutes and the block-learn cell
// table, from the server's event stream. Read-only: nothing here sends anything but the one GET.
"use strict";

const kStaleAfterSeconds = 3;
const kGapSeconds = 3;  // points further apart are of two connections: no line joins them
const kChartSeconds = 180;
const kChartReadings = ["Engine speed", "Coolant temperature", "Left O2 BLM", "Right O2 BLM"];
const kDefaultTiles = ["Engine speed", "Coolant temperature", "Road speed", "Throttle position",
                       "Left O2 BLM", "Right O2 BLM", "Spark advance", "Knock count", "Battery"];
const kStorageKey = "kestrane.tiles";
const kLimitsKey = "kestrane.limits";
// A tile turns to the warning colour past these (the user sets them in the chooser).
const kDefaultLimits = {"Knock retard": {above: 0}, "Coolant temperature": {above: 230}, "Battery": {below: 12}};

let chosen = JSON.parse(localStorage.getItem(kStorageKey) || "null") || kDefaultTiles;
let limits = JSON.parse(localStorage.getItem(kLimitsKey) || "null") || kDefaultLimits;
let lastMessageAt = 0;
let source = "live";  // or "replay", "replay, paused": what the program feeds the page from
let latest = null;
const history = new Map();  // reading name: [[seconds, value], ...]

function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
}

function showTiles(message) {
    const tiles = document.getElementById("tiles");
    tiles.replaceChildren();
    for (const reading of message.readings) {
        if (!chosen.includes(reading.name)) continue;
        const tile = element("div", "tile");
        tile.dataset.reading = reading.name;
        tile.append(element("div", "name", reading.name));
        const value = element("span", "value", reading.value.toFixed(reading.decimals));
        tile.append(value, element("span", "unit", reading.unit));
        tile.classList.toggle("warning", pastLimit(reading.name, reading.value));
        tiles.append(tile);
    }
}

function pastLimit(name, value) {
    const limit = limits[name];
    if (!limit) return false;
    return (limit.above !== undefined && value > limit.above) || (limit.below !== undefined && value < limit.below);
}

function showCodes(message) {
    const codes = document.getElementById("codes");
    codes.replaceChildren();
    if (message.codes.length === 0) codes.append(element("div", "nocodes", "No trouble codes set"));
    for (const code of message.codes) codes.append(element("div", "code", code));
}

// The link's figures, their ages told from `sinceSeconds` after the message
// came, so that a stale page's two ages agree.
function linkLine(link, sinceSeconds) {
    const share = link.limitPerSecond > 0 ? Math.round(100 * link.cyclesPerSecond / link.limitPerSecond) : 0;
    const good = link.lastGoodSeconds < 0 ? "none yet" : (link.lastGoodSeconds + sinceSeconds).toFixed(1) + " s";
    return `${link.cyclesPerSecond.toFixed(1)} cycles/s (${share} %) · failed ${link.failedLastMinute}/min · ` +
           `last good frame ${good} ago`;
}

function showLink(message) {
    document.getElementById("link").textContent = linkLine(message.link, 0);
}

function keep(name, t, value) {
    if (!kChartReadings.includes(name)) return;
    const points = history.get(name) || [];
    if (points.length && points[points.length - 1][0] >= t) return;  // the latest, sent again after the history
    points.push([t, value]);
    while (points.length && points[0][0] < t - kChartSeconds) points.shift();
    history.set(name, points);
}

function remember(message) {
    for (const reading of message.readings) keep(reading.name, message.t, reading.value);
}

// What the server kept of the last minutes, first thing on each connection.
function rememberHistory(kept) {
    history.clear();
    for (const point of kept.points) kept.header.forEach((name, i) => keep(name, point[0], point[i + 1]));
}

function timeLabel(seconds) {
    return seconds === 0 ? "now" : `-${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

function drawCharts() {
    const charts = document.getElementById("charts");
    if (charts.children.length === 0) {
        for (const name of kChartReadings) {
            const canvas = element("canvas", "chart");
            canvas.dataset.reading = name;
            charts.append(canvas);
        }
    }
    for (const canvas of charts.children) {
        const ratio = window.devicePixelRatio || 1;
        canvas.width = canvas.clientWidth * ratio;
        canvas.height = canvas.clientHeight * ratio;
        const g = canvas.getContext("2d");
        g.scale(ratio, ratio);
        const w = canvas.clientWidth, h = canvas.clientHeight;
        const points = history.get(canvas.dataset.reading) || [];
        g.fillStyle = "#aab4bc";
        g.font = "12px DejaVu Sans, sans-serif";
        g.fillText(canvas.dataset.reading, 6, 14);
        // The time axis: a tick and its label each minute back from now.
        const axis = 14;
        g.strokeStyle = "#44525c";
        g.textAlign = "center";
        for (let back = 0; back <= kChartSeconds; back += 60) {
            const x = Math.min(Math.max(w - back / kChartSeconds * w, 1), w - 1);
            g.beginPath();
            g.moveTo(x, h - axis);
            g.lineTo(x, h - axis + 4);
            g.stroke();
            const label = timeLabel(back);
            const half = g.measureText(label).width / 2 + 2;
            g.fillText(label, Math.min(Math.max(x, half), w - half), h - 2);
        }
        g.textAlign = "left";
        if (points.length < 2) continue;
        const end = points[points.length - 1][0];
        let low = Math.min(...points.map(p => p[1])), high = Math.max(...points.map(p => p[1]));
        if (high - low < 1e-6) { low -= 1; high += 1; }
        g.textAlign = "right";
        g.fillText(`max ${high} / min ${low}`, w - 6, 14);
        g.textAlign = "left";
        g.strokeStyle = document.body.classList.contains("stale") ? "#7f8a93" : "#5fd07a";
        g.lineWidth = 1.5;
        g.beginPath();
        points.forEach(([t, v], i) => {
            const x = w - (end - t) / kChartSeconds * w;
            const y = h - axis - 4 - (v - low) / (high - low) * (h - axis - 22);
            if (i === 0 || t - points[i - 1][0] > kGapSeconds) g.moveTo(x, y); else g.lineTo(x, y);
        });
        g.stroke();
    }
}

function showChooser() {
    const choices = document.getElementById("choices");
    choices.replaceChildren();
    for (const reading of (latest ? latest.readings : [])) {
        const label = element("label");
        const box = element("input");
        box.type = "checkbox";
        box.checked = chosen.includes(reading.name);
        box.addEventListener("change", () => {
            chosen = box.checked ? [...chosen, reading.name] : chosen.filter(n => n !== reading.name);
            localStorage.setItem(kStorageKey, JSON.stringify(chosen));
            if (latest) showTiles(latest);
        });
        label.append(box, " " + reading.name);
        choices.append(label);
    }
    showLimits();
    document.getElementById("chooser").showModal();
}

// A number in either box: the tile warns above or below it.
function showLimits() {
    const table = document.getElementById("limits");
    table.replaceChildren();
    for (const reading of (latest ? latest.readings : [])) {
        if (!chosen.includes(reading.name)) continue;
        const row = element("div", "limit");
        row.dataset.reading = reading.name;
        row.append(element("span", "", reading.name));
        for (const side of ["below", "above"]) {
            const box = element("input");
            box.type = "number";
            box.step = "any";
            box.placeholder = side;
            box.dataset.side = side;
            const current = limits[reading.name] ? limits[reading.name][side] : undefined;
            box.value = current === undefined ? "" : String(current);
            box.addEventListener("change", () => {
                const limit = {...(limits[reading.name] || {})};
                if (box.value === "" || !isFinite(Number(box.value))) delete limit[side];
                else limit[side] = Number(box.value);
                limits = {...limits, [reading.name]: limit};
                localStorage.setItem(kLimitsKey, JSON.stringify(limits));
                if (latest) showTiles(latest);
            });
            row.append(box);
        }
        table.append(row);
    }
}

// A paused replay sends nothing, and is not stale for it.
function markFreshness() {
    const age = (Date.now() - lastMessageAt) / 1000;
    const paused = source.endsWith("paused");
    const stale = lastMessageAt === 0 || (age > kStaleAfterSeconds && !paused);
    document.body.classList.toggle("stale", stale);
    document.getElementById("state").textContent = lastMessageAt === 0 ? "connecting" : stale ? "STALE" : source;
    if (stale && lastMessageAt !== 0 && latest) {
        document.getElementById("link").textContent =
            `No data for ${Math.floor(age)} s: the values below are old. Last: ${linkLine(latest.link, age)}`;
    }
}

// The cell table in the desktop's colours: red where the controller adds
// fuel (above neutral), blue where it takes it away, faded while thin.
const kFullColourCounts = 16;
const kThinCycles = 5;

function cellColour(mean, neutral, cycles) {
    const toward = Math.max(-1, Math.min(1, (mean - neutral) / kFullColourCounts));
    const [r, g, b] = toward >= 0 ? [214, 39, 40] : [31, 119, 180];
    const alpha = Math.abs(toward) * (cycles < kThinCycles ? 0.35 : 1);
    return `rgba(${r}, ${g}, ${b}, ${alpha.toFixed(2)})`;
}

function showCells(cells) {
    const section = document.getElementById("cells");
    const table = element("table");
    const head = element("tr");
    head.append(element("th"));  // the corner: the title above names the value
    for (const bound of cells.x.bounds.slice(0, -1)) head.append(element("th", "", String(bound)));
    table.append(head);
    cells.mean.forEach((row, y) => {
        const line = element("tr");
        line.append(element("th", "", String(cells.y.bounds[y])));
        row.forEach((mean, x) => {
            const cycles = cells.cycles[y][x];
            const cell = element("td", cycles > 0 && cycles < kThinCycles ? "thin" : "", mean === null ? "" : mean.toFixed(1));
            if (mean !== null) {
                cell.style.background = cellColour(mean, cells.neutral, cycles);
                cell.title = `${cycles} cycles`;
            }
            cell.dataset.cycles = cycles;
            line.append(cell);
        });
        table.append(line);
    });
    section.replaceChildren(element("div", "name", `${cells.value} by ${cells.x.name} across, ${cells.y.name} down`),
                            table);
}

function connect() {
    // The page's own address carries the token, when there is one; the feed takes it too.
    const feed = new EventSource("feed" + window.location.search);
    feed.onmessage = event => {
        const message = JSON.parse(event.data);
        if (message.history) {
            rememberHistory(message.history);
            drawCharts();
            return;
        }
        if (!message.readings) {  // the program's source changed: a replay paused, played, closed
            source = message.source || "live";
            markFreshness();
            return;
        }
        latest = message;
        source = message.source || "live";
        lastMessageAt = Date.now();
        showTiles(latest);
        showCodes(latest);
        showLink(latest);
        remember(latest);
        drawCharts();
        if (latest.cells) showCells(latest.cells);
        markFreshness();
    };
    // EventSource tries again by itself; the page only says the data is getting old.
}

document.getElementById("choose").addEventListener("click", showChooser);
setInterval(markFreshness, 1000);
window.addEventListener("resize", drawCharts);
connect();
