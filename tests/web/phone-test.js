#!/usr/bin/env node
// The browser build played as a phone in headless Chromium (390 x 844, scale 3, touch), with the
// simulated ad network as it ships: the page loads, level 1 is won by a touch on its bar, Next
// leads to level 2 through the interstitial that is due (closed by a touch on its close button),
// a reload keeps level 2, after that first visit the page starts offline, and a new build takes
// the offline cache's place. Every touch is aimed from the screenshot; every screenshot is checked
// as a picture. The page is served from a copy, which the last step changes.
//
//   tests/web/phone-test.js [PAGE_DIR] [TARN_DEVSERVER] [SHOTS_DIR]
//       (build/web, build/release/tools/tarn-devserver/tarn-devserver, build/web-test)
'use strict';
const fs = require('fs');
const path = require('path');
const picture = require('./picture');
const { PHONE, serve, launch, phonePage, firstDraw, state, until, shot, looks, adCard, sleep } = require('./browser');

const root = path.resolve(__dirname, '..', '..');
const pageDir = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const devserver = path.resolve(process.argv[3] || path.join(root, 'build/release/tools/tarn-devserver/tarn-devserver'));
const shots = path.resolve(process.argv[4] || path.join(root, 'build/web-test'));
const dpr = PHONE.deviceScaleFactor;

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  return ok;
}
function step(name) { console.log(`phone test: ${name}`); }

// A drawn game screen, not a blank or one-colour page.
function drawn(pic, name) {
  const n = picture.colours(pic);
  check(n >= 12, `${name}: the screenshot looks blank (${n} colours)`);
}
// The board in view and no full-screen ad over it.
function boardShown(pic, name) {
  drawn(pic, name);
  const board = picture.find(pic, looks.board);
  check(board.share > 0.04, `${name}: the board's colours are missing (${(board.share * 100).toFixed(1)}% of the screen)`);
  check(!adCard(pic), `${name}: a full-screen ad covers the game`);
  return board;
}

async function touch(page, at, what) {
  console.log(`phone test:   touch ${what} at ${(at.cx / dpr).toFixed(0)},${(at.cy / dpr).toFixed(0)}`);
  await page.touchscreen.tap(at.cx / dpr, at.cy / dpr);
}

async function main() {
  for (const f of ['index.html', 'tarn.js', 'tarn.wasm']) {
    if (!fs.existsSync(path.join(pageDir, f))) throw new Error(`no ${f} in ${pageDir} (scripts/web builds the page)`);
  }
  fs.mkdirSync(shots, { recursive: true });
  const served = fs.mkdtempSync(path.join(require('os').tmpdir(), 'tarn-page-'));
  fs.cpSync(pageDir, served, { recursive: true });
  const server = await serve(devserver, served);
  const { browser, close } = await launch();
  const offHost = [], log = [];
  try {
    const page = await phonePage(browser, server.url, offHost, log);
    const address = `${server.url}/index.html?args=--accept-consent`;

    step('the page loads and draws level 1');
    await page.goto(address, { waitUntil: 'load', timeout: 60000 });
    await firstDraw(page);
    await until(page, s => s.screen === 'playing' && s.level === 1 && s.ad === 'none', 'level 1 in play');
    await sleep(1500);  // the camera settles on the board
    let pic = await shot(page, path.join(shots, '1-level1.png'));
    const board = boardShown(pic, 'level 1');
    const bar = board.count ? picture.blob(pic, looks.bar, board) : { count: 0 };
    if (!check(bar.count > 20, 'level 1: no bar on the board')) throw new Error('nothing to touch');

    step('a touch on the bar wins level 1');
    await touch(page, bar, 'the bar');
    await until(page, s => s.screen === 'win', 'level 1 won', 30000);
    await sleep(1500);  // the win screen's entrance
    pic = await shot(page, path.join(shots, '2-win.png'));
    drawn(pic, 'win screen');
    const next = picture.blob(pic, looks.next);
    if (!check(next.share > 0.01, 'win screen: no Next button')) throw new Error('nothing to touch');

    step('Next: the interstitial that is due, closed by a touch on its close button');
    await touch(page, next, 'Next');
    await until(page, s => s.ad === 'interstitial', 'the interstitial after Next', 30000);
    await sleep(800);
    pic = await shot(page, path.join(shots, '3-interstitial.png'));
    drawn(pic, 'interstitial');
    const card = adCard(pic);
    if (!check(card, 'interstitial: its card is not on the screen')) throw new Error('nothing to touch');
    // The close button sits above the card's right edge (the ad's layout: a card 860 x 1100
    // with the button 400 right of its centre and 170 above its top); its white cross is aimed at.
    const w = card.x1 - card.x0, h = card.y1 - card.y0;
    const cx = (card.x0 + card.x1) / 2 + w * 400 / 860, cy = card.y0 - h * 170 / 1100;
    const cross = picture.blob(pic, (r, g, b) => r > 200 && g > 200 && b > 200,
      { x0: Math.round(cx - w * 0.1), x1: Math.round(cx + w * 0.1), y0: Math.round(cy - h * 0.08), y1: Math.round(cy + h * 0.08) });
    if (!check(cross.count > 5, 'interstitial: no close button above the card')) throw new Error('nothing to touch');
    await touch(page, cross, 'the close button');
    await until(page, s => s.ad === 'none' && s.screen === 'playing' && s.level === 2, 'level 2 after the ad', 20000);
    await sleep(1500);
    pic = await shot(page, path.join(shots, '4-level2.png'));
    boardShown(pic, 'level 2');

    step('a reload keeps level 2');
    // The saved data reaches the browser's database after the save; the page asks for no more.
    await page.reload({ waitUntil: 'load', timeout: 60000 });
    await firstDraw(page);
    let s = await until(page, x => x.screen === 'playing', 'the game after the reload');
    check(s.level === 2, `after the reload the current level is ${s.level}, not 2`);
    await sleep(1500);
    pic = await shot(page, path.join(shots, '5-reloaded.png'));
    boardShown(pic, 'after the reload');

    step('offline, a reload still starts the game');
    await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, { timeout: 30000 })
      .catch(() => check(false, 'the offline worker does not control the page after the first visit'));
    await page.setOfflineMode(true);
    await page.reload({ waitUntil: 'load', timeout: 60000 });
    await firstDraw(page);
    s = await until(page, x => x.screen === 'playing', 'the game offline');
    check(s.level === 2, `offline the current level is ${s.level}, not 2`);
    await sleep(1500);
    pic = await shot(page, path.join(shots, '6-offline.png'));
    boardShown(pic, 'offline');
    await page.setOfflineMode(false);

    step('a new build replaces the offline cache');
    const idFile = path.join(served, 'build-id.js');
    if (check(fs.existsSync(idFile), 'the page has no build-id.js: its offline cache is not named after the build')) {
      const old = await page.evaluate(() => caches.keys());
      fs.writeFileSync(idFile, fs.readFileSync(idFile, 'utf8').replace(/TARN_BUILD = '[^']*'/, "TARN_BUILD = 'next-build'"));
      await page.reload({ waitUntil: 'load', timeout: 60000 });
      await firstDraw(page);
      const end = Date.now() + 60000;
      let now = old;
      while (Date.now() < end && !(now.length === 1 && now[0] === 'tarn-next-build')) {
        await sleep(250);
        now = await page.evaluate(() => caches.keys());
      }
      check(now.length === 1 && now[0] === 'tarn-next-build',
        `after a new build the caches are ${JSON.stringify(now)} (before: ${JSON.stringify(old)})`);
    }
  } finally {
    await close();
    server.stop();
    fs.rmSync(served, { recursive: true, force: true });
  }
  check(offHost.length === 0, `the page reached beyond 127.0.0.1: ${offHost.slice(0, 5).join(', ')}`);
  if (log.length) console.log(log.slice(0, 20).join('\n'));
}

main().then(() => {
  if (failures.length) {
    console.log('phone test FAILED:\n  ' + failures.join('\n  ') + `\n  (screenshots in ${shots})`);
    process.exit(1);
  }
  console.log(`phone test: passed (screenshots in ${shots})`);
}, e => {
  console.log('phone test FAILED: ' + e.message + (failures.length ? '\n  ' + failures.join('\n  ') : '') +
    `\n  (screenshots in ${shots})`);
  process.exit(1);
});
