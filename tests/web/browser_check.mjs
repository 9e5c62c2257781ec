// Drives headless Chromium over the DevTools protocol against a served web
// build: the demo shows "Grafika" in its canvas, and a program blocked in
// getch leaves the page responsive and wakes up on a key.
//
//   node --experimental-websocket tests/web/browser_check.mjs BUILD_DIR OUT_DIR
//
// Needs Debian's chromium, python3 and a web build holding tulo_demo.html and
// web_getch.html (./run.sh web builds both).
import {spawn} from 'node:child_process';
import {mkdtempSync, readFileSync, writeFileSync, existsSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, dirname} from 'node:path';
import {fileURLToPath} from 'node:url';

const [buildDir, outDir] = process.argv.slice(2);
const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
};

const port = 18000 + (process.pid % 1000);
const server = spawn('python3', [join(root, 'tools/web/serve.py'), buildDir, '--port', String(port)],
                     {stdio: 'ignore'});
const profile = mkdtempSync(join(tmpdir(), 'tulo-chromium-'));
const chromium = spawn('chromium', ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
  '--remote-debugging-port=0', '--window-size=900,700', 'about:blank'], {stdio: 'ignore'});

async function devtools() {
  const file = join(profile, 'DevToolsActivePort');
  for (let i = 0; i < 200 && !existsSync(file); ++i) await sleep(100);
  const debugPort = readFileSync(file, 'utf8').split('\n')[0];
  const targets = await (await fetch(`http://127.0.0.1:${debugPort}/json/list`)).json();
  const ws = new WebSocket(targets.find((t) => t.type === 'page').webSocketDebuggerUrl);
  await new Promise((resolve, reject) => { ws.onopen = resolve; ws.onerror = reject; });
  let next = 0;
  const waiting = new Map();
  ws.onmessage = (m) => {
    const msg = JSON.parse(m.data);
    if (msg.id && waiting.has(msg.id)) {
      waiting.get(msg.id)(msg);
      waiting.delete(msg.id);
    }
  };
  return (method, params = {}) => new Promise((resolve) => {
    const id = ++next;
    waiting.set(id, resolve);
    ws.send(JSON.stringify({id, method, params}));
  });
}

async function evaluate(send, expression) {
  const r = await send('Runtime.evaluate', {expression, returnByValue: true, awaitPromise: true});
  return r.result && r.result.result ? r.result.result.value : undefined;
}

// Waits until `expression` is true on the page; false after `ms`.
async function until(send, expression, ms) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(200)) {
    if (await evaluate(send, expression)) return true;
  }
  return false;
}

// The first canvas's background (the colour near its top-left corner, inside
// the frame) and how many pixels of its middle band differ from it (-1: none yet).
const canvasColours = `(() => { const c = document.querySelector('canvas.tulo-canvas'); if (!c) return null;
  const g = c.getContext('2d'); const bg = Array.from(g.getImageData(4, 4, 1, 1).data);
  const d = g.getImageData(0, c.height / 4, c.width, c.height / 2).data; let n = 0;
  for (let i = 0; i < d.length; i += 4)
    if (d[i] != bg[0] || d[i+1] != bg[1] || d[i+2] != bg[2]) ++n;
  return {bg: bg, other: n, all: d.length / 4}; })()`;

try {
  const send = await devtools();
  await send('Page.enable');

  // The demo: light grey background, "Grafika" in magenta, waiting for Enter on standard input.
  await send('Page.navigate', {url: `http://127.0.0.1:${port}/tulo_demo.html`});
  check(await until(send, `(${canvasColours} || {other: 0}).other > 500`, 60000), 'demo: "Grafika" drawn on the canvas');
  const demo = await evaluate(send, canvasColours);
  check(demo.bg[0] == demo.bg[1] && demo.bg[1] == demo.bg[2] && demo.bg[0] > 150 && demo.other < demo.all / 10,
        `demo: the window filled light grey, the text a small part of it (${JSON.stringify(demo)})`);
  const shot = await send('Page.captureScreenshot', {format: 'png'});
  writeFileSync(join(outDir, 'web_demo.png'), Buffer.from(shot.result.data, 'base64'));
  // Enter in the line field ends the demo: its window goes away.
  await evaluate(send, `(() => { const f = document.getElementById('tulo-input'); f.value = '';
    f.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter'})); })()`);
  check(await until(send, `document.querySelectorAll('canvas.tulo-canvas').length == 0`, 20000),
        'demo: Enter on standard input closes its window');

  // getch: the program blocks in it; the page keeps running; a key wakes it.
  await send('Page.navigate', {url: `http://127.0.0.1:${port}/web_getch.html`});
  check(await until(send, `document.title.startsWith('waiting')`, 60000), 'getch: the program waits for a key');
  await evaluate(send, `window.ticks = 0; setInterval(() => ++window.ticks, 50); 0`);
  await sleep(1500);
  check(await evaluate(send, 'window.ticks') >= 10, 'getch: the page stays responsive while the program blocks');
  check(await evaluate(send, `document.title`) === 'waiting', 'getch: the program is still blocked');
  await evaluate(send, `document.querySelector('canvas.tulo-canvas').focus()`);
  await send('Input.dispatchKeyEvent', {type: 'keyDown', key: 'q', code: 'KeyQ', text: 'q', windowsVirtualKeyCode: 81});
  await send('Input.dispatchKeyEvent', {type: 'keyUp', key: 'q', code: 'KeyQ', windowsVirtualKeyCode: 81});
  check(await until(send, `document.title === 'got 113'`, 10000), "getch: the key 'q' reaches it as 113");
  // A click lands at its canvas point: the program marks it with a red pixel block.
  await evaluate(send, `window.scrollTo(0, 0)`);
  const box = await evaluate(send, `(() => { const r = document.querySelector('canvas.tulo-canvas')
    .getBoundingClientRect(); return [r.left, r.top]; })()`);
  for (const type of ['mousePressed', 'mouseReleased'])
    await send('Input.dispatchMouseEvent', {type, x: box[0] + 100, y: box[1] + 60, button: 'left', clickCount: 1});
  check(await until(send, `document.title === 'click 100 60'`, 10000), 'mouse: the click reaches it at (100, 60)');
} catch (e) {
  check(false, `browser run: ${e}`);
} finally {
  chromium.kill();
  server.kill();
  await sleep(300);
  rmSync(profile, {recursive: true, force: true});
}
process.exit(failures.length ? 1 : 0);
