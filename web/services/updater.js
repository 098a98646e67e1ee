/* Update gate: asks the version manifest once per load and locks a build that is no longer supported. */

import { CURRENT_VERSION, UPDATE_BASE } from './release.js';

// Asks the manifest under `base` once and locks the page when this build is no longer supported.
export function checkForUpdate(base = UPDATE_BASE) {
  const DEFAULT_MESSAGE = "A new Vexa is ready. Update to keep playing.";
  const NO_DOWNLOAD_NOTE = "No installer for this system is available yet. Please check again later.";
  const OPEN_DELAY_MS = 1600;
  // The manifest comes from outside: a bigger or slower answer than this counts as none.
  const MANIFEST_MAX_BYTES = 64 * 1024;
  const MANIFEST_TIMEOUT_MS = 10000;
  // The longest texts the gate shows, in characters; longer ones end in an ellipsis.
  const MESSAGE_MAX = 200;
  const LATEST_MAX = 64;
  // An installer fetched over plain http could be swapped on the way.
  const DOWNLOAD_PROTOCOLS = ["https:"];
  // Which member of the manifest's `downloads` this build installs from, read from the
  // web view's own user agent; first match wins, Android is a Linux we ship nothing for.
  const PLATFORMS = [[/Android/, null], [/Windows/, "windows"], [/Linux|X11/, "linux"]];

  const parts = (version) => String(version).split(".").map(Number);

  function olderThan(a, b) {
    const pa = parts(a);
    const pb = parts(b);
    for (let i = 0; i < 3; i++) {
      const x = pa[i] || 0;
      const y = pb[i] || 0;
      if (x !== y) return x < y;
    }
    return false;
  }

  const isObject = (value) => typeof value === "object" && value !== null && !Array.isArray(value);
  const text = (value) => (typeof value === "string" && value !== "" ? value : null);

  // `value` cut to `max` characters (whole code points), an ellipsis marking the cut.
  function clip(value, max) {
    const chars = Array.from(value);
    return chars.length > max ? chars.slice(0, max - 1).join("") + "\u2026" : value;
  }

  function platform() {
    const hit = PLATFORMS.find(([pattern]) => pattern.test(navigator.userAgent));
    return hit ? hit[1] : null;
  }

  // The installer address comes from outside: only an absolute https address counts.
  function downloadAddress(manifest) {
    const key = platform();
    const raw = key && isObject(manifest.downloads) ? text(manifest.downloads[key]) : null;
    if (!raw) return null;
    try {
      const url = new URL(raw);
      return DOWNLOAD_PROTOCOLS.includes(url.protocol) ? url.href : null;
    } catch {
      return null;
    }
  }

  function el(tag, className, content) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (content) node.textContent = content;
    return node;
  }

  function showUpdate(manifest) {
    const gate = el("div", "update-gate");
    const card = el("div", "update-card");
    const title = el("h2", "", "UPDATE REQUIRED");
    const orbit = el("div", "update-orbit");
    const track = el("div", "update-track");
    const fill = el("b");
    const button = el("button", "", "DOWNLOAD UPDATE");
    const latest = text(manifest.latest) && clip(manifest.latest, LATEST_MAX);
    const address = downloadAddress(manifest);
    title.id = "updateTitle";
    gate.setAttribute("role", "dialog");
    gate.setAttribute("aria-modal", "true");
    gate.setAttribute("aria-labelledby", title.id);
    card.tabIndex = -1;
    orbit.append(el("i"));
    track.append(fill);
    card.append(orbit, el("small", "", "VEXA ZUZOREV " + CURRENT_VERSION), title,
      el("p", "", clip(text(manifest.message) || DEFAULT_MESSAGE, MESSAGE_MAX)), track, button);
    if (latest) card.append(el("span", "", "Latest version " + latest));
    if (address) {
      button.addEventListener("click", () => {
        button.disabled = true;
        card.focus();
        button.textContent = "PREPARING DOWNLOAD\u2026";
        fill.classList.add("loading");
        setTimeout(() => {
          button.textContent = "OPENING INSTALLER\u2026";
          location.href = address;
        }, OPEN_DELAY_MS);
      }, { once: true });
    } else {
      button.disabled = true;
      card.append(el("p", "update-note", NO_DOWNLOAD_NOTE));
    }
    gate.append(card);
    document.body.append(gate);
    // Nothing beneath can be focused or pressed, and focus stays in the gate.
    for (const other of document.body.children) if (other !== gate) other.inert = true;
    (button.disabled ? card : button).focus();
  }

  // The body of `response` as text, read as it arrives; null once it passes MANIFEST_MAX_BYTES,
  // which stops the transfer there.
  async function boundedText(response) {
    const reader = response.body.getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.byteLength;
      if (size > MANIFEST_MAX_BYTES) {
        reader.cancel().catch(() => {});
        return null;
      }
      chunks.push(value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.byteLength;
    }
    return new TextDecoder().decode(bytes);
  }

  // The manifest, or null for anything but an OK answer of JSON within the size and time limits.
  async function fetchManifest() {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), MANIFEST_TIMEOUT_MS);
    try {
      const response = await fetch(new URL("version.json", base), { cache: "no-store", signal: abort.signal });
      const body = response.ok ? await boundedText(response) : null;
      return body === null ? null : JSON.parse(body);
    } finally {
      clearTimeout(timer);
    }
  }

  fetchManifest()
    .then((manifest) => {
      if (isObject(manifest) && typeof manifest.minimumSupported === "string"
        && olderThan(CURRENT_VERSION, manifest.minimumSupported)) showUpdate(manifest);
    })
    .catch(() => {});
}
