// What the browser tests share: the page served by the real tarn-devserver, Debian's chromium
// as a phone, and the look-ups the tests aim their touches with.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const puppeteer = require('puppeteer-core');
const picture = require('./picture');

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const PHONE_AGENT = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
  'Chrome/130.0 Mobile Safari/537.36';
const sleep = ms => new Promise(r => setTimeout(r, ms));

// tarn-devserver --static FOLDER on a free port; resolves to {url, stop()}.
function serve(devserver, folder) {
  return new Promise((resolve, reject) => {
    const child = spawn(devserver, ['--port', '0', '--static', folder], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    const timer = setTimeout(() => { child.kill(); reject(new Error('tarn-devserver did not start: ' + out)); }, 15000);
    child.stdout.on('data', d => {
      out += d;
      const m = out.match(/tarn-devserver listening on (http:\/\/127\.0\.0\.1:\d+)/);
      if (m) { clearTimeout(timer); resolve({ url: m[1], stop: () => child.kill('SIGTERM') }); }
    });
    child.stderr.on('data', d => { out += d; });
    child.on('exit', code => { clearTimeout(timer); reject(new Error(`tarn-devserver exited (${code}): ${out}`)); });
  });
}

// A fresh browser profile (no saved game, no offline cache). Every name but 127.0.0.1 fails to
// resolve, so nothing the page does can leave the machine; `offHost` lists what it tried.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarn-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.TARN_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio',
      '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1', '--no-first-run', '--no-default-browser-check'],
  });
  const close = async () => {
    await browser.close().catch(() => {});
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

async function phonePage(browser, origin, offHost, log) {
  const page = await browser.newPage();
  await page.emulate({ viewport: PHONE, userAgent: PHONE_AGENT });
  page.on('request', r => {
    const u = r.url();
    if (!u.startsWith(origin) && !/^(data|blob):/.test(u)) offHost.push(u);
  });
  page.on('pageerror', e => log.push('page error: ' + e.message));
  page.on('console', m => { if (m.type() === 'error') log.push('console: ' + m.text()); });
  return page;
}

// Resolves once the game has drawn its first level in this load of the page.
async function firstDraw(page, timeout = 60000) {
  await page.waitForFunction(() => performance.getEntriesByName('tarn-first-draw').length > 0 &&
    typeof window.tarnState === 'function', { timeout, polling: 50 });
  return page.evaluate(() => performance.getEntriesByName('tarn-first-draw')[0].startTime);
}

const state = page => page.evaluate(() => window.tarnState());

async function until(page, test, what, timeout = 20000) {
  const end = Date.now() + timeout;
  let s;
  while (Date.now() < end) {
    s = await state(page);
    if (test(s)) return s;
    await sleep(100);
  }
  throw new Error(`${what}: still ${JSON.stringify(s)} after ${timeout / 1000} s`);
}

async function shot(page, file) {
  const png = Buffer.from(await page.screenshot({ type: 'png' }));
  if (file) fs.writeFileSync(file, png);
  return picture.decode(png);
}

// The game's colours, as its renderer draws them.
const looks = {
  // The board's pale floor and walls.
  board: (r, g, b) => b > 225 && r > 180 && r < 238 && b - r > 12,
  // A bar's yellow.
  bar: (r, g, b) => r > 200 && g > 165 && b < 110 && r - b > 120,
  // The win screen's green Next button.
  next: (r, g, b) => g > 150 && g - r > 70 && g - b > 40,
  // The full-screen ad's white card.
  card: (r, g, b) => r > 240 && g > 240 && b > 245,
};

// The full-screen ad's card: one white patch most of the screen wide and a fifth of it high.
function adCard(pic) {
  const card = picture.blob(pic, looks.card);
  if (!card.count || card.x1 - card.x0 < pic.width * 0.5 || card.y1 - card.y0 < pic.height * 0.2) return null;
  return card;
}

module.exports = { PHONE, serve, launch, phonePage, firstDraw, state, until, shot, looks, adCard, sleep };
