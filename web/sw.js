const CACHE = "vexa-runners-v1";
const ASSETS = ["./", "./index.html", "./style.css", "./audio.js", "./gamepad.js", "./game.js", "./manifest.webmanifest", "./icon.svg", "./assets/hero.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(ASSETS)));
});

self.addEventListener("fetch", (event) => {
  event.respondWith(caches.match(event.request).then((hit) => hit || fetch(event.request)));
});
