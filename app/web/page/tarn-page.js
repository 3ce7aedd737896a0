// The page around the game: its options from the address, its data folder on the browser's
// database (loaded before the game starts, written back after every save), the level data beyond
// a new player's first levels fetched once the first level is drawn, audio started on the first
// touch, and the offline worker where the browser has one.
(function () {
  'use strict';
  var DATA = '/data';
  var canvas = document.getElementById('canvas');
  var status = document.getElementById('status');

  function show(text) {
    status.textContent = text;
    status.style.display = text ? 'flex' : 'none';
  }

  // index.html?args=--no-ads%20--accept-consent: the game's command-line options, for testers.
  function argsFromAddress() {
    var text = new URLSearchParams(window.location.search).get('args') || '';
    return text.split(/\s+/).filter(function (a) { return a.length > 0; });
  }

  // One write-back at a time; saves that come while one runs are taken by one more after it.
  var syncing = false, again = false;
  function syncSaves() {
    if (!Module.FS) return;
    if (syncing) { again = true; return; }
    syncing = true;
    Module.FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('Tarn: saving to the browser failed', err);
      if (again) { again = false; syncSaves(); }
    });
  }

  // tarn-levels.js (emscripten's package loader) adds the remaining level files to /assets/levels.
  var levelsAsked = false;
  function loadLevels(then) {
    if (levelsAsked) return;
    levelsAsked = true;
    var script = document.createElement('script');
    script.src = 'tarn-levels.js';
    script.onload = script.onerror = function () { if (then) then(); };
    document.body.appendChild(script);
  }

  var Module = window.Module = {
    canvas: canvas,
    arguments: argsFromAddress(),
    syncSaves: syncSaves,
    preRun: [function () {
      Module.ENV.TARN_DATA_DIR = DATA;
      Module.ENV.TARN_ASSETS_DIR = '/assets';
      Module.FS.mkdir(DATA);
      Module.FS.mount(Module.IDBFS, {}, DATA);
      Module.addRunDependency('tarn-data');
      Module.FS.syncfs(true, function (err) {
        if (err) console.warn('Tarn: the saved data could not be read; starting fresh', err);
        // A returning player may be past the first levels: the start waits for all of them.
        var returning = Module.FS.readdir(DATA).length > 2;
        if (returning) loadLevels(function () { Module.removeRunDependency('tarn-data'); });
        else Module.removeRunDependency('tarn-data');
      });
    }],
    onFirstDraw: function () { show(''); loadLevels(); registerWorker(); },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onAbort: function (what) { show('The game stopped: ' + what); },
  };

  // The browser keeps audio silent until the player touches the page.
  function resumeAudio() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== 'running') sdl.audioContext.resume();
  }
  ['touchend', 'pointerup', 'keydown'].forEach(function (type) {
    window.addEventListener(type, resumeAudio, true);
  });

  // A long press would open the page's menu over the game.
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // Leaving the page: whatever is not written back yet goes now.
  document.addEventListener('visibilitychange', function () { if (document.hidden) syncSaves(); });
  window.addEventListener('pagehide', syncSaves);

  if (screen.orientation && screen.orientation.lock) {
    screen.orientation.lock('portrait').catch(function () {});
  }

  // After the first draw: the worker's cache fills with the whole page, which must not compete
  // with what the first level needs.
  function registerWorker() {
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(function () {});
  }
})();
