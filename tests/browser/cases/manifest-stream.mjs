// An oversized version manifest for the update-gate tests of every engine: it says this
// build is too old and is `size` bytes long, sent in chunks as the socket takes them and
// at most PACE_BYTES a PACE_MS, so a page that stops reading hangs up long before the end
// even when its network process reads ahead. `sent` counts what left before the page hung
// up; `handle(req, res)` answers a Node http request with it.
const CHUNK = Buffer.alloc(64 * 1024, 'x');
const PACE_BYTES = 1024 * 1024;
const PACE_MS = 5;
const HEAD = '{"minimumSupported":"9.0.0","latest":"9.1.0","message":"';
const TAIL = '"}';

export function manifestStream(size) {
  const stream = { sent: 0, closed: false };
  stream.handle = (req, res) => {
    res.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
    res.on('close', () => { stream.closed = true; });
    let left = size - HEAD.length - TAIL.length;
    res.write(HEAD);
    stream.sent = HEAD.length;
    const more = () => {
      let paced = 0;
      while (left > 0 && !stream.closed) {
        const part = left >= CHUNK.length ? CHUNK : CHUNK.subarray(0, left);
        left -= part.length;
        stream.sent += part.length;
        paced += part.length;
        if (!res.write(part)) return res.once('drain', more);
        if (paced >= PACE_BYTES) return setTimeout(more, PACE_MS);
      }
      if (!stream.closed) {
        res.end(TAIL);
        stream.sent += TAIL.length;
      }
      return undefined;
    };
    more();
  };
  return stream;
}
