// Every operation once through lighttpd (with curl) against the same request run by hand with
// the environment that lighttpd gives a CGI program: the status, the program's header lines
// and the body bytes must be the same. Then the program's confinement of file paths, checked
// with requests whose forbidden parts lighttpd decodes before the program sees them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync, readdirSync, readFileSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startServer, buildDir, programPath, windowsPath } from './server.mjs';

const userAgent = 'zolv-compare';
// The value lighttpd gives SERVER_SOFTWARE, as in "lighttpd/1.4.69".
const serverSoftware = execFileSync('lighttpd', ['-v']).toString().split(' ')[0];
let server;
let scratch;
const site = path.join(buildDir, 'site');

before(async () => {
  server = await startServer();
  scratch = mkdtempSync(path.join(os.tmpdir(), 'zolv-compare-'));
  writeFileSync(path.join(site, 'secret.txt'), 'TOP-SECRET\n');
});

after(() => {
  if (server) server.stop();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
  rmSync(path.join(site, 'secret.txt'), { force: true });
});

// A request through the server: { status, headers: [[name, value]], body: Buffer }.
function throughServer({ urlPath, referer, post }) {
  const args = ['-s', '-i', '--path-as-is', '-A', userAgent];
  if (referer) args.push('-e', referer);
  if (post !== undefined)
    args.push('--data-binary', post, '-H', 'Content-Type: application/x-www-form-urlencoded');
  args.push(server.base + urlPath);
  const raw = execFileSync('curl', args, { maxBuffer: 1 << 24 });
  const end = raw.indexOf('\r\n\r\n');
  const head = raw.subarray(0, end).toString('latin1').split('\r\n');
  const status = Number(head[0].split(' ')[1]);
  const headers = head.slice(1).map((line) => {
    const colon = line.indexOf(':');
    return [line.slice(0, colon), line.slice(colon + 1).trim()];
  });
  return { status, headers, body: raw.subarray(end + 4) };
}

// The same request run by hand: { headers: [[name, value]], body: Buffer, exitStatus, raw }.
function byHand({ pathInfo, referer, post, host }) {
  const program = path.join(server.serverDir, 'htdocs/cgi-bin/qnczolv.exe');
  const env = {
    LANG: 'C',
    NLSPATH: path.join(site, 'doc/%N'),
    HTML_DOC_ROOT: windowsPath(path.join(site, 'doc')),
    SAMPLE_ROOT: windowsPath(path.join(site, 'samples')),
    ZOLV_REGISTRY: path.join(server.serverDir, 'settings.reg'),
    GATEWAY_INTERFACE: 'CGI/1.1',
    REQUEST_METHOD: post === undefined ? 'GET' : 'POST',
    CONTENT_LENGTH: String(post === undefined ? 0 : Buffer.byteLength(post)),
    REMOTE_ADDR: '127.0.0.1',
    SERVER_SOFTWARE: serverSoftware,
    SCRIPT_NAME: programPath,
    HTTP_USER_AGENT: userAgent,
  };
  if (pathInfo) env.PATH_INFO = pathInfo;
  if (referer) env.HTTP_REFERER = referer;
  if (host) env.HTTP_HOST = host;
  const run = spawnSync(program, [], { argv0: program, cwd: path.dirname(program), env,
                                       input: post ?? '', maxBuffer: 1 << 24 });
  const raw = run.stdout;
  const end = raw.indexOf('\r\n\r\n');
  const headers = end < 0 ? [] : raw.subarray(0, end).toString('latin1').split('\r\n').map((line) => {
    const colon = line.indexOf(':');
    return [line.slice(0, colon), line.slice(colon + 1).trim()];
  });
  return { headers, body: end < 0 ? raw : raw.subarray(end + 4), exitStatus: run.status, raw };
}

// Runs one request both ways and compares them; answers the server's response.
function compare(request) {
  const url = programPath + (request.urlPath ?? request.pathInfo ?? '');
  const served = throughServer({ ...request, urlPath: url });
  const local = byHand(request);
  assert.equal(served.status, 200, `status of ${url}`);
  for (const [name, value] of local.headers) {
    const match = served.headers.find(([n]) => n.toLowerCase() === name.toLowerCase());
    assert.ok(match, `header ${name} of ${url} reaches the browser`);
    assert.equal(match[1], value, `header ${name} of ${url}`);
  }
  const targets = served.headers.filter(([n]) => n.toLowerCase() === 'window-target');
  assert.equal(targets.length, local.headers.filter(([n]) => n === 'Window-target').length);
  assert.ok(served.body.equals(local.body), `body of ${url} is the program's, byte for byte`);
  return served;
}

const db = '/hlp/qncpp';
const tree = (p) => `http://127.0.0.1/cgi-bin/qnczolv.exe${db}${p}`;

const cases = [
  { name: 'empty request', pathInfo: '', expect: /Empty request/ },
  { name: 'unknown operation', pathInfo: `${db}/Frobnicate/0/x.htm`, expect: /Unknown operation/ },
  { name: 'expand', pathInfo: `${db}/Expand/root/Tasks`, expect: /ngcacrar\.gif/ },
  { name: 'expand with banner', pathInfo: `${db}/ExpandHBanc/13/concepts/projects.htm`,
    expect: /ExtractBan\/0\/hgcban\.htm/ },
  { name: 'extract from the tree', pathInfo: `${db}/Extract/7/tasks/addfiles.htm`,
    referer: tree('/Expand/root/Tasks'), expect: /http-equiv="Refresh"/ },
  { name: 'extract handed to the frameset', pathInfo: `${db}/Extract/0/tasks/build.htm`,
    expect: /<frameset/ },
  { name: 'extract of a header file', pathInfo: `${db}/Extract/23/ref/hdr/qnlib.h`,
    referer: tree('/Expand/root/Reference'), expect: /<plaintext>/ },
  { name: 'extract of a frameset', pathInfo: `${db}/Extract/21/ref/compare.htm`,
    referer: tree('/Expand/root/Reference'), expect: /ExtractNF\/0\/ref\/optimize\.htm/ },
  { name: 'extract into the frameset', pathInfo: `${db}/ExtractNF/0/tasks/overview.htm`,
    // The referring page names no port, so it lies on another host than the server's: the base
    // is the program's own address without a host.
    referer: tree('/Reframet/0/tasks/overview.htm'),
    expect: /<base href="\/cgi-bin\/qnczolv\.exe\/hlp\/qncpp\/Extract\/0\/tasks\/overview\.htm">/ },
  { name: 'extract of a banner', pathInfo: `${db}/ExtractNF/0/hgpban.htm`, expect: /Tasks/ },
  { name: 'extract of an image', pathInfo: `${db}/Extract/0/images/pipeline.gif`, expect: /^GIF89a/ },
  { name: 'reframe', pathInfo: `${db}/Reframet/0/tasks/overview.htm`,
    expect: /ExtractNF\/0\/tasks\/overview\.htm/ },
  { name: 'pdf', pathInfo: `${db}/pdf/0/file=quickref.pdf`, expect: /^%PDF-/ },
  { name: 'showimg', pathInfo: `${db}/showimg/0/images/ngdoc.gif`, expect: /^GIF89a/ },
  { name: 'show', pathInfo: `${db}/Show/30/hello.cpp$hello`, referer: tree('/Expand/30/0'),
    expect: /Greeting greeting\(HELLO_NAME\);/ },
  { name: 'qcf', pathInfo: `${db}/QCF/32/hello.qcf$hello`, referer: tree('/Expand/root/Samples'),
    expect: /hello\.qcf/ },
  { name: 'browse', pathInfo: '/hlp/', post: 'op=browse&file=hello.qcf&dirs=hello',
    expect: /lighttpd/ },
];

for (const c of cases) {
  test(`${c.name}: the same through lighttpd as by hand`, () => {
    const served = compare(c);
    assert.match(served.body.toString('latin1'), c.expect);
  });
}

test("extract into the frameset from the server's own page: the base is on its server", () => {
  const pathInfo = `${db}/ExtractNF/0/tasks/overview.htm`;
  const referer = `${server.base}${programPath}${db}/Reframet/0/tasks/overview.htm`;
  const served = compare({ pathInfo, referer, host: new URL(server.base).host });
  assert.ok(served.body.includes(`<base href="${server.base}${programPath}${db}/Extract/0/tasks/overview.htm">`));
});

test('c: prints nothing, so the server answers with its own error', () => {
  const local = byHand({ pathInfo: `${db}/c/0/index.htm` });
  assert.equal(local.raw.length, 0);
  assert.equal(local.exitStatus, 213);
  const served = throughServer({ urlPath: `${programPath}${db}/c/0/index.htm` });
  assert.ok(served.status >= 500, `status ${served.status}`);
});

function listTree(dir) {
  return readdirSync(dir, { recursive: true }).sort().map((name) => {
    const file = path.join(dir, name);
    return statSync(file).isDirectory() ? `${name}/` : `${name}:${readFileSync(file).toString('hex')}`;
  });
}

test('copyprj: the confirmation page, then the copy, the same both ways', () => {
  const viaServer = path.join(scratch, 'served');
  const viaHand = path.join(scratch, 'hand');
  const ask = (target) => `op=copyprj&file=hello.qcf&targetdir=${encodeURIComponent(target)}` +
    '&dirs=hello%3Bhello%2Fres';
  const served = throughServer({ urlPath: `${programPath}/hlp/`, post: ask(viaServer) });
  const local = byHand({ pathInfo: '/hlp/', post: ask(viaServer) });
  assert.equal(served.status, 200);
  assert.ok(served.body.equals(local.body));
  assert.match(served.body.toString(), /Create directory\?/);

  const copiedByServer = throughServer({ urlPath: `${programPath}/hlp/`,
                                         post: ask(viaServer) + '&create=yes' });
  const copiedByHand = byHand({ pathInfo: '/hlp/', post: ask(viaHand) + '&create=yes' });
  assert.ok(copiedByServer.body.equals(copiedByHand.body));
  assert.match(copiedByServer.body.toString(), /Project copied/);
  assert.deepEqual(listTree(viaServer), listTree(viaHand));
  assert.ok(listTree(viaServer).some((entry) => entry.startsWith('res/hello.rc:')));
});

// Requests whose paths climb out of their directory. lighttpd decodes "%2F" and then resolves
// every ".." between slashes itself, so such a climb never reaches the program; the forbidden
// parts that do reach it are ".." after the "$" of a sample path, backslashes, a drive colon,
// and POST data. The program must refuse them all and show nothing of the file.
test('confinement through the server: lighttpd resolves encoded slashes and ".." first', () => {
  for (const urlPath of [`${db}/Show/30/..%2F..%2Fsecret.txt$hello`,
                         `${db}/Show/30/%2E%2E/%2E%2E/%2E%2E/secret.txt$hello`]) {
    const served = throughServer({ urlPath: programPath + urlPath });
    assert.doesNotMatch(served.body.toString('latin1'), /TOP-SECRET/, urlPath);
  }
});

const forbidden = [
  { name: 'show: a sample directory of ".."', pathInfo: `${db}/Show/30/secret.txt$..`,
    expect: /File not found/ },
  { name: 'show: backslashes in the file', pathInfo: `${db}/Show/30/..%5C..%5Csecret.txt$hello`,
    handPath: `${db}/Show/30/..\\..\\secret.txt$hello`, expect: /File not found/ },
  { name: 'show: backslashes in the directory', pathInfo: `${db}/Show/30/secret.txt$hello%5C..%5C..`,
    handPath: `${db}/Show/30/secret.txt$hello\\..\\..`, expect: /File not found/ },
  { name: 'show: a drive colon', pathInfo: `${db}/Show/30/secret.txt$C:..`,
    expect: /File not found/ },
  // The "file" value of a path-form request ends at the next "/": these come as POST data.
  { name: 'pdf: climbing out', pathInfo: '/hlp/', post: 'op=pdf&file=..%2Fsecret.txt',
    expect: /Document not found/ },
  { name: 'pdf: absolute path', pathInfo: '/hlp/',
    post: `op=pdf&file=${encodeURIComponent(path.join(site, 'secret.txt'))}`,
    expect: /Document not found/ },
];

for (const c of forbidden) {
  test(`confinement through the server, ${c.name}`, () => {
    const referer = tree('/Expand/30/0');
    const served = throughServer({ urlPath: programPath + c.pathInfo, referer, post: c.post });
    const local = byHand({ pathInfo: c.handPath ?? c.pathInfo, referer, post: c.post });
    assert.equal(served.status, 200);
    assert.ok(served.body.equals(local.body), 'the program saw the decoded path');
    const text = served.body.toString('latin1');
    assert.match(text, c.expect);
    assert.doesNotMatch(text, /TOP-SECRET/);
  });
}

test('confinement through the server: a project copy entry climbing out is passed over', () => {
  const target = path.join(scratch, 'climb');
  const post = `op=copyprj&file=hello.qcf&targetdir=${encodeURIComponent(target)}` +
    '&dirs=hello%3B..%2F..%2Fdoc&create=yes';
  const served = throughServer({ urlPath: `${programPath}/hlp/`, post });
  assert.match(served.body.toString(), /Project copied/);
  assert.ok(!listTree(target).some((entry) => entry.includes('qncpp')), 'nothing of doc/ copied');
});

test('lighttpd itself keeps a climbing URL inside its document root', () => {
  const served = throughServer({ urlPath: `${programPath}/../../../../../../etc/passwd` });
  assert.doesNotMatch(served.body.toString('latin1'), /root:/);
});

test('the server listens on 127.0.0.1 only', async () => {
  // Bound to all addresses, it would answer on every loopback address as well.
  await assert.rejects(fetch(`http://127.0.0.2:${server.port}/`, { redirect: 'manual' }));
  const answer = await fetch(`${server.base}/`, { redirect: 'manual' });
  assert.equal(answer.status, 301);
  assert.equal(answer.headers.get('location'), `${programPath}/hlp/qncpp/Reframet/0/tasks/overview.htm`);
});
