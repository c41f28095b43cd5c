// The live page: tiles of the chosen readings, the set trouble codes, the
// link's figures and strip charts of the last minutes, from the server's
// event stream. Read-only: nothing here sends anything but the one GET.
"use strict";

const kStaleAfterSeconds = 3;
const kChartSeconds = 180;
const kChartReadings = ["Engine speed", "Coolant temperature", "Left O2 BLM", "Right O2 BLM"];
const kDefaultTiles = ["Engine speed", "Coolant temperature", "Road speed", "Throttle position",
                       "Left O2 BLM", "Right O2 BLM", "Spark advance", "Knock count", "Battery"];
const kStorageKey = "kestrane.tiles";

let chosen = JSON.parse(localStorage.getItem(kStorageKey) || "null") || kDefaultTiles;
let lastMessageAt = 0;
let latest = null;
let linkText = "";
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
        tiles.append(tile);
    }
}

function showCodes(message) {
    const codes = document.getElementById("codes");
    codes.replaceChildren();
    if (message.codes.length === 0) codes.append(element("div", "nocodes", "No trouble codes set"));
    for (const code of message.codes) codes.append(element("div", "code", code));
}

function showLink(message) {
    const link = message.link;
    const share = link.limitPerSecond > 0 ? Math.round(100 * link.cyclesPerSecond / link.limitPerSecond) : 0;
    const good = link.lastGoodSeconds < 0 ? "none yet" : link.lastGoodSeconds.toFixed(1) + " s";
    linkText = `${link.cyclesPerSecond.toFixed(1)} cycles/s (${share} %) · failed ${link.failedLastMinute}/min · ` +
               `last good frame ${good} ago`;
    document.getElementById("link").textContent = linkText;
}

function remember(message) {
    for (const reading of message.readings) {
        if (!kChartReadings.includes(reading.name)) continue;
        const points = history.get(reading.name) || [];
        points.push([message.t, reading.value]);
        while (points.length && points[0][0] < message.t - kChartSeconds) points.shift();
        history.set(reading.name, points);
    }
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
        if (points.length < 2) continue;
        const end = points[points.length - 1][0];
        let low = Math.min(...points.map(p => p[1])), high = Math.max(...points.map(p => p[1]));
        if (high - low < 1e-6) { low -= 1; high += 1; }
        g.fillText(`${high} / ${low}`, w - 90, 14);
        g.strokeStyle = document.body.classList.contains("stale") ? "#7f8a93" : "#5fd07a";
        g.lineWidth = 1.5;
        g.beginPath();
        points.forEach(([t, v], i) => {
            const x = w - (end - t) / kChartSeconds * w;
            const y = h - 4 - (v - low) / (high - low) * (h - 22);
            if (i === 0) g.moveTo(x, y); else g.lineTo(x, y);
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
    document.getElementById("chooser").showModal();
}

function markFreshness() {
    const age = (Date.now() - lastMessageAt) / 1000;
    const stale = lastMessageAt === 0 || age > kStaleAfterSeconds;
    document.body.classList.toggle("stale", stale);
    document.getElementById("state").textContent = lastMessageAt === 0 ? "connecting" : stale ? "STALE" : "live";
    if (stale && lastMessageAt !== 0) {
        document.getElementById("link").textContent =
            `No data for ${Math.floor(age)} s: the values below are old. Last: ${linkText}`;
    }
}

function connect() {
    // The page's own address carries the token, when there is one; the feed takes it too.
    const feed = new EventSource("feed" + window.location.search);
    feed.onmessage = event => {
        latest = JSON.parse(event.data);
        lastMessageAt = Date.now();
        showTiles(latest);
        showCodes(latest);
        showLink(latest);
        remember(latest);
        drawCharts();
        markFreshness();
    };
    // EventSource tries again by itself; the page only says the data is getting old.
}

document.getElementById("choose").addEventListener("click", showChooser);
setInterval(markFreshness, 1000);
window.addEventListener("resize", drawCharts);
connect();
