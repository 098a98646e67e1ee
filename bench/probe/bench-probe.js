// Benchmark probe, embedded only in the benchmark's copy of the page: F9
// starts a Gun Run the player's way (RUN NOW, then PRACTICE BATTLE), keeps it going (hearts,
// rivals, no pause) so it lasts the whole measurement, counts animation frames
// for a while after a warm-up and posts the figures to the benchmark's
// loopback server. Then screen shake goes off so that only a jump changes the
// sky above the runner while the benchmark times key presses; for each Space
// press in a run it reports when the page saw it and when the frame that draws
// the jump ran.
'use strict';

(() => {
  const REPORT = 'http://127.0.0.1:47652/report/frames';
  const KEY_REPORT = 'http://127.0.0.1:47652/report/key';
  const START_KEY = 'F9';
  const WARM_UP_MS = 2000;
  const COUNT_MS = 12000;
  const KEEP_HEARTS = 3;
  const KEEP_RIVALS = 7;
  const FEWEST_RIVALS = 3;

  function keepGoing() {
    if (game) {
      game.paused = false;
      game.hearts = KEEP_HEARTS;
      if (game.bots < FEWEST_RIVALS) {
        game.rivals = newRun('gun', game.map).rivals;
        game.bots = KEEP_RIVALS;
      }
    }
    requestAnimationFrame(keepGoing);
  }

  const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];

  function countFrames() {
    const stamps = [];
    const tick = (now) => {
      stamps.push(now);
      if (now - stamps[0] < COUNT_MS) {
        requestAnimationFrame(tick);
        return;
      }
      const gaps = stamps.slice(1).map((t, i) => t - stamps[i]).sort((a, b) => a - b);
      const seconds = (stamps[stamps.length - 1] - stamps[0]) / 1000;
      save.settings.shake = false;
      fetch(REPORT, { method: 'POST', body: JSON.stringify({
        fps: gaps.length / seconds, median: percentile(gaps, 0.5), p95: percentile(gaps, 0.95),
        max: gaps[gaps.length - 1], width: innerWidth, height: innerHeight, ratio: devicePixelRatio,
      }) });
    };
    requestAnimationFrame(tick);
  }

  // Where a jump's time goes before it is drawn, on the wall clock the
  // benchmark also reads: the event's time stamp, when the page's handlers
  // see it (this one runs first, in the capture phase), and when the
  // animation frame that draws the jump has run its callbacks.
  const wallClock = (t) => performance.timeOrigin + t;
  function traceJump(e) {
    const trace = { stamped: wallClock(e.timeStamp), handled: wallClock(performance.now()) };
    requestAnimationFrame(() => {
      trace.drawn = wallClock(performance.now());
      fetch(KEY_REPORT, { method: 'POST', body: JSON.stringify(trace) });
    });
  }

  addEventListener('keydown', (e) => {
    if (e.code === 'Space' && game && !e.repeat) traceJump(e);
  }, true);

  addEventListener('keydown', (e) => {
    if (e.key !== START_KEY || game) return;
    document.querySelector('.hero [data-view="play"]').click();
    document.querySelector('#play .start[data-mode="gun"]').click();
    requestAnimationFrame(keepGoing);
    setTimeout(countFrames, WARM_UP_MS);
  });
})();
