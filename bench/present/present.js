// One canvas, redrawn whole every animation frame: dark blue with a stripe
// pattern, or orange after each Space press until the next one. For every press
// it posts when the page saw it and when the frame that draws the new colour
// ran, and, after a while, the frame gaps, to bench/present_latency.py.
'use strict';

(() => {
  const REPORT = 'http://127.0.0.1:47653/report';
  const COLOURS = ['#102040', '#ff8000'];
  const GAPS_AFTER = 300;
  const canvas = document.getElementById('view');
  const ctx = canvas.getContext('2d');
  let colour = 0;
  let pending = null;
  const gaps = [];
  let previous = 0;
  const wallClock = () => performance.timeOrigin + performance.now();
  const post = (what, data) => fetch(`${REPORT}/${what}`, { method: 'POST', body: JSON.stringify(data) });

  function frame(now) {
    if (canvas.width !== innerWidth || canvas.height !== innerHeight) {
      canvas.width = innerWidth;
      canvas.height = innerHeight;
    }
    ctx.fillStyle = COLOURS[colour];
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    // Stripes that move every frame, so that every frame changes the whole view as a game's does.
    ctx.fillStyle = 'rgba(255, 255, 255, 0.08)';
    for (let x = (now / 4) % 64 - 64; x < canvas.width; x += 64) ctx.fillRect(x, 0, 16, canvas.height);
    if (pending) {
      pending.drawn = wallClock();
      post('key', pending);
      pending = null;
    }
    if (previous) gaps.push(now - previous);
    previous = now;
    if (gaps.length === GAPS_AFTER) post('gaps', gaps);
    requestAnimationFrame(frame);
  }

  addEventListener('keydown', (e) => {
    if (e.code !== 'Space' || e.repeat) return;
    colour = 1 - colour;
    pending = { handled: wallClock(), colour };
  });
  requestAnimationFrame(frame);
})();
