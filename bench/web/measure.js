// The browser build's figures (run by hand through bench/web/measure): download sizes, time to
// the first drawn level, the page's memory after ten levels, and the game-logic frame in wasm
// against native.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const root = path.resolve(__dirname, '..', '..');
const web = require(path.join(root, 'tests/web/browser'));
const picture = require(path.join(root, 'tests/web/picture'));

const pageDir = path.resolve(process.env.TARN_WEB_PAGE || path.join(root, 'build/web'));
const devserver = path.join(root, 'build/release/tools/tarn-devserver/tarn-devserver');
const loads = Number(process.env.TARN_MEASURE_LOADS || 5);
const MB = 1024 * 1024;
const median = xs => { const s = [...xs].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const kb = n => (n / 1024).toFixed(1).padStart(9) + ' KB';
const out = {};

function sizes() {
  console.log('\n== download size (gzip -9, as tarn-devserver sends it) ==');
  const table = {};
  for (const f of fs.readdirSync(pageDir).sort()) {
    const p = path.join(pageDir, f);
    if (!fs.statSync(p).isFile()) continue;
    const raw = fs.readFileSync(p);
    table[f] = { raw: raw.length, gzip: f.endsWith('.png') ? raw.length : zlib.gzipSync(raw, { level: 9 }).length };
    console.log(`${f.padEnd(24)} raw ${kb(table[f].raw)}   gzip ${kb(table[f].gzip)}`);
  }
  out.files = table;
  return table;
}

// One load in a fresh profile (or the given one): the time of the first-draw mark after the
// navigation started, and the bytes that came over the wire before it.
async function load(browser, url) {
  const offHost = [], log = [];
  const page = await web.phonePage(browser, url, offHost, log);
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  const got = new Map();
  cdp.on('Network.responseReceived', e => { got.set(e.requestId, { url: e.response.url, fromSw: e.response.fromServiceWorker }); });
  cdp.on('Network.loadingFinished', e => { const r = got.get(e.requestId); if (r) { r.bytes = e.encodedDataLength; r.at = e.timestamp; } });
  await page.goto(url + '/index.html?args=--accept-consent', { waitUntil: 'load', timeout: 60000 });
  const first = await web.firstDraw(page);
  // The mark's time as the network clock counts it.
  const origin = await page.evaluate(() => performance.timeOrigin);
  const wire = [...got.values()].filter(r => r.bytes !== undefined && !r.fromSw && r.url.startsWith(url));
  await page.close();
  return { first, wire, origin };
}

// tarn-devserver packs each file at its first request; that is the server's cost, not the page's.
async function warmServer(url) {
  const http = require('http');
  for (const f of fs.readdirSync(pageDir)) {
    await new Promise((resolve, reject) => {
      http.get(`${url}/${f}`, { headers: { 'Accept-Encoding': 'gzip' } }, r => { r.resume(); r.on('end', resolve); }).on('error', reject);
    });
  }
}

async function firstDraws(url) {
  console.log(`\n== first drawn level (${loads} loads each, median) ==`);
  await warmServer(url);
  const cold = [], warm = [];
  let before = null;
  for (let i = 0; i < loads; i++) {
    const { browser, close } = await web.launch();
    try {
      const r = await load(browser, url);
      cold.push(r.first);
      if (!before) before = r.wire;
      // The same profile again: the offline worker's cache serves the files.
      await web.sleep(3000);
      const again = await load(browser, url);
      warm.push(again.first);
    } finally { await close(); }
  }
  // What the first visit fetched before its first draw (all of it: the page asks for no level
  // data later).
  const total = before.reduce((s, r) => s + r.bytes, 0);
  console.log('fetched on the first visit before the first draw:');
  for (const r of before) console.log(`  ${r.url.replace(url, '').padEnd(40)} ${kb(r.bytes)}`);
  console.log(`  total ${(total / MB).toFixed(2)} MB (goal <= 1.5 MB)`);
  console.log(`first visit: median ${median(cold).toFixed(0)} ms (${cold.map(x => x.toFixed(0)).join(', ')}) (goal <= 1500 ms)`);
  console.log(`later visits (offline cache): median ${median(warm).toFixed(0)} ms (${warm.map(x => x.toFixed(0)).join(', ')})`);
  out.firstVisitBytes = total;
  out.firstDrawMs = { cold: median(cold), warm: median(warm), coldAll: cold, warmAll: warm };
}

// The first ten levels' solutions in the order a new player meets them, as bar taps.
function tenLevelTaps() {
  const config = JSON.parse(fs.readFileSync(path.join(root, 'assets/config/GameConfig.json'), 'utf8'));
  const names = config.listDataLevels.dataLevels.slice(0, 10);
  const taps = [];
  for (const n of names) {
    const src = fs.readFileSync(path.join(root, 'assets/levels', n + '.tarn'), 'utf8');
    const m = src.match(/^solution:[ \t]*(.*)$/m);
    if (!m) throw new Error(`${n}: no solution line`);
    taps.push(...m[1].trim().split(/[\s,]+/));
  }
  return taps.join(',');
}

async function memory(url) {
  console.log('\n== memory after ten levels (no ads; the bars tapped by the game\'s --taps, Next touched) ==');
  const { browser, close } = await web.launch();
  try {
    const page = await web.phonePage(browser, url, [], []);
    await page.goto(`${url}/index.html?args=--no-ads%20--accept-consent%20--taps%20${tenLevelTaps()}`, { waitUntil: 'load', timeout: 60000 });
    await web.firstDraw(page);
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const metrics = async () => {
      const m = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map(x => [x.name, x.value]));
      const wasm = await page.evaluate(() => (window.Module && Module.HEAPU8 ? Module.HEAPU8.buffer.byteLength : 0));
      return { wasm, jsUsed: m.JSHeapUsedSize, jsTotal: m.JSHeapTotalSize };
    };
    const start = await metrics();
    for (let level = 1; level <= 10; level++) {
      await web.until(page, s => s.screen === 'win' || s.screen === 'lose', `level ${level} played`, 90000);
      const s = await web.state(page);
      if (s.screen === 'lose') throw new Error(`level ${level} was lost with its solution`);
      if (level === 10) break;  // measured on the tenth win screen
      await web.sleep(1500);
      const next = picture.blob(await web.shot(page), web.looks.next);
      if (next.count < 20) throw new Error(`level ${level}: no Next button on the win screen`);
      await page.touchscreen.tap(next.cx / web.PHONE.deviceScaleFactor, next.cy / web.PHONE.deviceScaleFactor);
      await web.until(page, x => x.screen === 'playing' && x.level === level + 1, `level ${level + 1} started`, 30000);
    }
    await web.sleep(2000);
    await cdp.send('HeapProfiler.enable').catch(() => {});
    await cdp.send('HeapProfiler.collectGarbage').catch(() => {});
    const end = await metrics();
    const mb = x => (x / MB).toFixed(1) + ' MB';
    console.log(`at the first level: wasm ${mb(start.wasm)}, JS heap ${mb(start.jsUsed)} used / ${mb(start.jsTotal)}`);
    console.log(`after ten levels:   wasm ${mb(end.wasm)}, JS heap ${mb(end.jsUsed)} used / ${mb(end.jsTotal)}`);
    console.log(`total (wasm + JS heap): ${mb(end.wasm + end.jsTotal)} (goal <= 96 MB)`);
    out.memory = { start, end, total: end.wasm + end.jsTotal };
  } finally { await close(); }
}

function logicFrame() {
  console.log('\n== game-logic frame at 200 humans, native and wasm in the same run ==');
  const native = path.join(root, 'build/release/bench/bench_logic_frame_run');
  const wasm = path.join(root, 'build/web-build/bench/bench_logic_frame_run.js');
  if (!fs.existsSync(wasm)) {
    console.log(`no ${path.relative(root, wasm)}: build it with scripts/web --logic --target bench_logic_frame_run`);
    return;
  }
  const runs = { native: [], wasm: [] };
  for (let i = 0; i < 3; i++) {
    runs.native.push(JSON.parse(execFileSync(native, ['200', '1200'], { encoding: 'utf8' })));
    runs.wasm.push(JSON.parse(execFileSync('node', [wasm, '200', '1200'], { encoding: 'utf8' })));
  }
  for (const k of ['median_us', 'mean_us', 'p99_us']) {
    const n = median(runs.native.map(r => r[k])), w = median(runs.wasm.map(r => r[k]));
    console.log(`${k.padEnd(10)} native ${n.toFixed(0).padStart(6)} us   wasm ${w.toFixed(0).padStart(6)} us   ${(w / n).toFixed(2)}x`);
  }
  console.log('(goal: wasm <= 1.5x native)');
  out.logicFrame = runs;
}

async function main() {
  const only = process.argv.slice(2);
  const want = k => only.length === 0 || only.includes(k);
  if (want('sizes')) sizes();
  if (want('first-draw') || want('memory')) {
    const server = await web.serve(devserver, pageDir);
    try {
      if (want('first-draw')) await firstDraws(server.url);
      if (want('memory')) await memory(server.url);
    } finally { server.stop(); }
  }
  if (want('logic')) logicFrame();
  const file = path.join(root, 'build/web-measure.json');
  fs.writeFileSync(file, JSON.stringify(out, null, 1));
  console.log(`\n(all figures in ${path.relative(root, file)})`);
}
main().catch(e => { console.error('measure: ' + e.message); process.exit(1); });
