const CACHE = "vexa-runners-v1";
const FONTS = [
  "barlow-condensed-latin-600-normal", "barlow-condensed-latin-700-normal", "barlow-condensed-latin-900-normal",
  "barlow-condensed-latin-900-italic", "inter-latin-400-normal", "inter-latin-600-normal", "inter-latin-800-normal",
];
const ASSETS = [
  "./", "./index.html", "./style.css", "./audio.js", "./gamepad.js", "./controls.js", "./onscreen-keyboard.js", "./game-sim.js", "./game-duel.js", "./game-progress.js", "./game.js", "./manifest.webmanifest", "./icon.svg",
  "./assets/hero.png", "./assets/vexa-symbols.ttf",
  ...FONTS.map((name) => `./fonts/${name}.woff2`),
];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(ASSETS)));
});

self.addEventListener("fetch", (event) => {
  event.respondWith(caches.match(event.request).then((hit) => hit || fetch(event.request)));
});
