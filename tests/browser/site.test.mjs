// Headless Chromium against the documentation server under lighttpd: the frames of the start
// page, unfolding the tree, a page opened from the tree with the tree following it, a sample
// source opened through the tree, and the PDF and image responses.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startServer, buildDir, programPath, launchBrowser } from './server.mjs';

let server;
let browser;
let page;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  page = await browser.newPage({ viewport: { width: 1100, height: 720 } });
});

after(async () => {
  try {
    if (page) {
      const artifacts = path.join(buildDir, 'browser');
      mkdirSync(artifacts, { recursive: true });
      await page.screenshot({ path: path.join(artifacts, 'window.png') });
    }
  } finally {
    if (browser) await browser.close();
    if (server) server.stop();
  }
});

const frame = (name) => {
  const found = page.frame({ name });
  assert.ok(found, `frame ${name} exists`);
  return found;
};

// The row of the tree whose label is `label`.
const treeRow = (label) => {
  const nav = frame('nav');
  return nav.locator('tr').filter({ has: nav.locator(`a:text-is("${label}")`) });
};

test('the start page shows the tree, a page and the banner in their frames', async () => {
  await page.goto(server.base + '/');
  await page.waitForFunction(() => window.frames.length === 3);
  await frame('nav').locator('a:text-is("Creating a project")').waitFor();
  assert.match(frame('nav').url(), /\/Expand\/root\/Tasks$/);
  assert.equal(await frame('nav').locator('img[src$="/ngcacrar.gif"]').count() > 0, true);
  await frame('content').locator('h1:text-is("Overview of tasks")').waitFor();
  await frame('banner').locator('h1:text-is("Quenterra C++ Tasks")').waitFor();
});

test('the arrow of a folded node unfolds it', async () => {
  await treeRow('Creating a project').locator('img[src$="/ngcacrar.gif"]').click();
  await frame('nav').locator('a:text-is("Choosing a project type")').waitFor();
  await treeRow('Creating a project').locator('img[src$="/ngcdwnar.gif"]').waitFor();
  assert.match(frame('nav').url(), /\/Expand\/\d+\/0#\d+$/);
});

test('a page opened from the tree shows in the content frame and the tree follows it', async () => {
  await frame('nav').locator('a:text-is("Adding source files")').click();
  await frame('content').locator('h1:text-is("Adding source files")').waitFor();
  // The page refreshes the tree to itself after a second: its row becomes the current one.
  await treeRow('Adding source files').locator('img[src$="/ngseldoc.gif"]').waitFor({ timeout: 10000 });
  assert.match(frame('nav').url(), /\/ExpandH\/\d+\/tasks\/addfiles\.htm#\d+$/);
  assert.match(frame('content').url(), /\/Extract\/\d+\/tasks\/addfiles\.htm$/);
});

test('a link to a page of another type moves the tree and the banner along', async () => {
  await frame('content').locator('a:text-is("Incremental builds")').click();
  await frame('content').locator('h1:text-is("Incremental builds")').waitFor();
  await treeRow('Incremental builds').locator('img[src$="/ngseldoc.gif"]').waitFor({ timeout: 10000 });
  await frame('banner').locator('h1:text-is("Quenterra C++ Concepts")').waitFor({ timeout: 10000 });
  assert.match(frame('nav').url(), /\/ExpandHBanc\/\d+\/concepts\/incremental\.htm#\d+$/);
});

test("a link in the frameset's first page leads to the plain page, and the tree follows", async () => {
  await page.goto(server.base + '/');
  await page.waitForFunction(() => window.frames.length === 3);
  // The first page is loaded without frames, with a base reference to its plain address.
  await frame('content').locator('a:text-is("Building and running")').click();
  await frame('content').locator('h1:text-is("Building and running")').waitFor();
  assert.match(frame('content').url(), /\/Extract\/0\/tasks\/build\.htm$/);
  await frame('nav').locator('a:text-is("Build settings")').waitFor({ timeout: 10000 });
  await treeRow('Building and running').locator('img[src$="/ngcdwnar.gif"]').waitFor();
  assert.match(frame('nav').url(), /\/ExpandH\/\d+\/tasks\/build\.htm#\d+$/);
});

test('a sample source opens through the tree', async () => {
  await frame('banner').locator('a:text-is("Samples")').click();
  await page.waitForURL(/\/Reframes\/0\/samples\/about\.htm$/);
  await page.waitForFunction(() => window.frames.length === 3);
  await frame('banner').locator('h1:text-is("Quenterra C++ Samples")').waitFor();
  await frame('content').locator('h1:text-is("About the samples")').waitFor();
  const folder = frame('nav').locator('tr').filter({ hasText: 'Hello sample' });
  await folder.locator('img[src$="/ngcacrar.gif"]').click();
  await frame('nav').locator('a:text-is("hello.cpp")').waitFor();
  await frame('nav').locator('img[src$="/ngcpp.gif"]').first().waitFor();
  await frame('nav').locator('a:text-is("hello.cpp")').click();
  await page.waitForFunction(() => /\/Show\//.test(window.frames.content.location.href));
  await frame('content').waitForLoadState();
  assert.match(await frame('content').locator('body').innerText(), /Greeting greeting\(HELLO_NAME\);/);
});

test('sample files of any name open from their tree links', async () => {
  // Names that the browser would cut ("#", "?") or the decodings would change ("+", "&", "%41").
  const names = ['a+b.cpp', 'f&g.cpp', 'c%41.cpp', 'd#e.cpp', 'j?k.cpp', 'n o.cpp', "l'm.cpp",
                 'p;q.cpp'];
  const folder = path.join(buildDir, 'site/samples/hello');
  const text = (i) => `sample file number ${i}`;
  names.forEach((name, i) => writeFileSync(path.join(folder, name), text(i) + '\n'));
  try {
    await page.goto(`${server.base}${programPath}/hlp/qncpp/Reframes/0/samples/about.htm`);
    await page.waitForFunction(() => window.frames.length === 3);
    await frame('content').locator('h1:text-is("About the samples")').waitFor();
    await frame('nav').locator('tr').filter({ hasText: 'Hello sample' })
      .locator('img[src$="/ngcacrar.gif"]').click();
    for (const [i, name] of names.entries()) {
      const link = frame('nav').locator('a').filter({ hasText: new RegExp(`^${name.replace(/[+?]/g, '\\$&')}$`) });
      await link.click();
      await page.waitForFunction((t) => window.frames.content?.document.body?.innerText.includes(t),
                                 text(i), { timeout: 10000 });
      assert.equal(await frame('content').title(), name, name);
    }
  } finally {
    for (const name of names) rmSync(path.join(folder, name), { force: true });
  }
});

test('the PDF and an image come with their content types', async () => {
  const pdf = await page.request.get(`${server.base}${programPath}/hlp/qncpp/pdf/0/file=quickref.pdf`);
  assert.equal(pdf.status(), 200);
  assert.equal(pdf.headers()['content-type'], 'application/pdf');
  assert.equal((await pdf.body()).subarray(0, 5).toString(), '%PDF-');
  const gif = await page.request.get(`${server.base}${programPath}/hlp/qncpp/Extract/0/images/ngsynch.gif`);
  assert.equal(gif.status(), 200);
  assert.equal(gif.headers()['content-type'], 'image/gif');
  assert.equal((await gif.body()).subarray(0, 6).toString(), 'GIF89a');
});
