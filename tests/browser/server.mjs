// Starts the documentation server (tools/serve.sh, lighttpd on 127.0.0.1) for a test and stops
// it again by its process id; also a plain lighttpd for static pages, as another site.
import { spawn } from 'node:child_process';
import { chromium } from 'playwright-core';
import { createServer } from 'node:net';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = path.resolve(process.env.ZOLV_BUILD_DIR || path.join(repo, 'build'));
export const programPath = '/cgi-bin/qnczolv.exe';

// A loopback port that nothing listens on: 8080 when it is free, else one the system picks.
async function freePort() {
  const tryPort = (port) => new Promise((resolve) => {
    const probe = createServer();
    probe.once('error', () => resolve(0));
    probe.listen(port, '127.0.0.1', () => {
      const chosen = probe.address().port;
      probe.close(() => resolve(chosen));
    });
  });
  return (await tryPort(8080)) || tryPort(0);
}

// Headless Chromium as the tests drive it.
export function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
}

// A directory in the Windows form in which the server's settings give it to the program.
export const windowsPath = (p) => p.replaceAll('/', '\\');

// Waits until `base` answers, or the child has ended.
async function answering(base, child) {
  for (let i = 0; i < 100; ++i) {
    if (child.exitCode !== null) return false;
    try {
      await fetch(base + '/', { redirect: 'manual' });
      return true;
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  return false;
}

function stopper(child, pidFile) {
  const stop = () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    if (pidFile) rmSync(pidFile, { force: true });
  };
  process.once('exit', stop);
  return stop;
}

// Starts the server on the build directory's program and sample set (both must be built) and
// answers { base, port, pid, stop, serverDir, accessLog }; accessLog() answers the request lines
// logged so far ("GET /path HTTP/1.1 200").
export async function startServer() {
  if (!existsSync(path.join(buildDir, 'zolv')) ||
      !existsSync(path.join(buildDir, 'site/doc/qncpp.zip')))
    throw new Error(`build the program and the sample set first (${buildDir})`);
  const port = await freePort();
  const serverDir = path.join(buildDir, `serve-${port}`);
  // lighttpd appends to the log it finds: a fresh one holds this server's requests only.
  const logFile = path.join(serverDir, 'access.log');
  rmSync(logFile, { force: true });
  const child = spawn(path.join(repo, 'tools/serve.sh'),
                      ['--skip-build', '--port', String(port), '--build-dir', buildDir],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const base = `http://127.0.0.1:${port}`;
  const stop = stopper(child, path.join(serverDir, 'pid'));
  const accessLog = () =>
    existsSync(logFile) ? readFileSync(logFile, 'latin1').split('\n').filter(Boolean) : [];
  if (await answering(base, child)) return { base, port, pid: child.pid, stop, serverDir, accessLog };
  stop();
  throw new Error('the server did not start:\n' + output);
}

// Serves the files of `dir` through a lighttpd of its own on another port: { base, stop }.
export async function startStaticSite(dir) {
  const port = await freePort();
  const conf = path.join(dir, 'lighttpd.conf');
  mkdirSync(dir, { recursive: true });
  writeFileSync(conf, [
    `server.document-root = "${dir}"`,
    'server.bind = "127.0.0.1"',
    `server.port = ${port}`,
    `server.errorlog = "${path.join(dir, 'error.log')}"`,
    'mimetype.assign = ( ".htm" => "text/html" )',
    '',
  ].join('\n'));
  const child = spawn('lighttpd', ['-D', '-f', conf], { stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const stop = stopper(child);
  if (await answering(base, child)) return { base, stop };
  stop();
  throw new Error(`the static site on port ${port} did not start`);
}
