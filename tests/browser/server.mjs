// Starts the documentation server (tools/serve.sh, lighttpd on 127.0.0.1) for a test and stops
// it again by its process id.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { existsSync, rmSync } from 'node:fs';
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

// Starts the server on the build directory's program and sample set (both must be built) and
// answers { base, port, pid, stop, serverDir }.
export async function startServer() {
  if (!existsSync(path.join(buildDir, 'zolv')) ||
      !existsSync(path.join(buildDir, 'site/doc/qncpp.zip')))
    throw new Error(`build the program and the sample set first (${buildDir})`);
  const port = await freePort();
  const child = spawn(path.join(repo, 'tools/serve.sh'),
                      ['--skip-build', '--port', String(port), '--build-dir', buildDir],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const base = `http://127.0.0.1:${port}`;
  const serverDir = path.join(buildDir, `serve-${port}`);
  const stop = () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    rmSync(path.join(serverDir, 'pid'), { force: true });
  };
  process.once('exit', stop);
  for (let i = 0; i < 100; ++i) {
    if (child.exitCode !== null) break;
    try {
      await fetch(base + '/', { redirect: 'manual' });
      return { base, port, pid: child.pid, stop, serverDir };
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  stop();
  throw new Error('the server did not start:\n' + output);
}
