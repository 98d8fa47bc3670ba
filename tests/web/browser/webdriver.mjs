// A small client of the W3C WebDriver protocol over HTTP, for the engines that puppeteer does
// not drive (WebKitGTK through WebKitWebDriver).

import { spawn } from 'node:child_process';
import net from 'node:net';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function call(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = await response.json();
  if (!response.ok || (reply.value && reply.value.error)) {
    const v = reply.value || {};
    throw new Error(`WebDriver ${method} ${path}: ${v.error || response.status} ${v.message || ''}`);
  }
  return reply.value;
}

// Starts DRIVER (a WebDriver server taking --port) with ENV and waits until it answers;
// resolves to { session(capabilities), close() }.
export async function startDriver(driver, env, deadlineMs) {
  const port = await freePort();
  const child = spawn(driver, [`--port=${port}`, '--host=127.0.0.1'],
                      { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  const base = `http://127.0.0.1:${port}`;
  const end = Date.now() + deadlineMs;
  for (;;) {
    try {
      const status = await call(base, 'GET', '/status');
      if (status.ready !== false) {
        break;
      }
    } catch (error) {
      if (child.exitCode !== null || Date.now() > end) {
        child.kill();
        throw new Error(`${driver} did not answer on port ${port}: ${log || error.message}`);
      }
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return {
    async session(capabilities) {
      const { sessionId } = await call(base, 'POST', '/session',
                                       { capabilities: { alwaysMatch: capabilities } });
      return new Session(base, sessionId);
    },
    close() {
      child.kill();
      return new Promise((resolve) => (child.exitCode !== null ? resolve() : child.on('exit', resolve)));
    },
  };
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.path = `/session/${id}`;
  }

  call(method, path, body) {
    return call(this.base, method, this.path + path, body);
  }

  goto(url) {
    return this.call('POST', '/url', { url });
  }

  reload() {
    return this.call('POST', '/refresh', {});
  }

  // Runs BODY, a function's source, with ARGS; resolves to what it returns.
  evaluate(body, ...args) {
    return this.call('POST', '/execute/sync', { script: `return (${body})(...arguments);`, args });
  }

  setWindowSize(width, height) {
    return this.call('POST', '/window/rect', { width, height });
  }

  async screenshot() {
    return Buffer.from(await this.call('GET', '/screenshot'), 'base64');
  }

  // A left click at viewport point (x, y), in CSS pixels.
  click(x, y) {
    return this.call('POST', '/actions', {
      actions: [{
        type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', duration: 0, x: Math.round(x), y: Math.round(y), origin: 'viewport' },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerUp', button: 0 },
        ],
      }],
    });
  }

  key(value) {
    return this.call('POST', '/actions', {
      actions: [{
        type: 'key', id: 'keyboard',
        actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }],
      }],
    });
  }

  close() {
    return this.call('DELETE', '').catch(() => {});
  }
}
