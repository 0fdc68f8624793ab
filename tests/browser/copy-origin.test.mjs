// The project copy from the browser: a page of another site that tries the copy with an image
// (which sends neither Origin nor Referer) and with a form copies nothing, while the server's
// own pages copy through the tree and the confirmation page, opened at 127.0.0.1 and at
// localhost alike, and going back and forward through their pages posts nothing again. The
// other site is a second lighttpd on another port, opened under the name localhost.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startServer, startStaticSite, programPath, launchBrowser } from './server.mjs';

let server;
let otherSite;
let browser;
let scratch;

before(async () => {
  server = await startServer();
  scratch = mkdtempSync(path.join(os.tmpdir(), 'zolv-origin-'));
  const siteDir = path.join(scratch, 'other-site');
  mkdirSync(siteDir);
  const field = (name, value) => `<input type="hidden" name="${name}" value="${value}">`;
  // The image's target is relative: the program's working directory, the folder of the program.
  const image = `${server.base}${programPath}/w/db/copyprj/0/targetdir=from-image/dirs=hello/create=yes`;
  writeFileSync(path.join(siteDir, 'copy.htm'), [
    '<html><body>',
    `<img referrerpolicy="no-referrer" src="${image}" onload="document.title='tried'" onerror="document.title='tried'">`,
    `<form method="post" action="${server.base}${programPath}/hlp/">`,
    field('op', 'copyprj'), field('file', 'hello.qcf'), field('dirs', 'hello'),
    field('targetdir', path.join(scratch, 'from-other-site')), field('create', 'yes'),
    '<input type="submit" value="Copy">',
    '</form></body></html>',
  ].join('\n'));
  otherSite = await startStaticSite(siteDir);
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (otherSite) otherSite.stop();
  if (server) server.stop();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// Where a relative target of the program lands: its working directory, the program's folder.
const programFolder = () => path.join(server.serverDir, 'htdocs', path.dirname(programPath));

test('a page of another site copies nothing, by an image or by a form', async () => {
  assert.ok(existsSync(programFolder()), programFolder());
  rmSync(path.join(programFolder(), 'from-image'), { recursive: true, force: true });
  const page = await browser.newPage();
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(`${otherSite.base.replace('127.0.0.1', 'localhost')}/copy.htm`);
  await page.waitForFunction(() => document.title === 'tried');
  assert.ok(requests.some((u) => u.includes('/copyprj/')), 'the image was asked for');
  await Promise.all([page.waitForURL(`${server.base}/**`), page.locator('input[type=submit]').click()]);
  assert.match(await page.locator('body').innerText(), /Local requests only/);
  assert.ok(!existsSync(path.join(programFolder(), 'from-image')), 'nothing was copied by the image');
  assert.ok(!existsSync(path.join(scratch, 'from-other-site')), 'nothing was copied by the form');
  await page.close();
});

// A frame of `page` by name, once its document shows `selector`.
async function frameWith(page, name, selector) {
  for (let i = 0; i < 200; ++i) {
    const frame = page.frame({ name });
    if (frame && !frame.isDetached() && (await frame.locator(selector).count().catch(() => 0)) > 0)
      return frame;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`frame ${name} never showed ${selector}`);
}

// Opens the start page at `base`, goes through the banner and the tree to the sample's notes
// and copies the project into `target` through the form and the confirmation page.
async function copyThroughTheTree(page, base, target) {
  await page.goto(`${base}/`);
  await (await frameWith(page, 'banner', 'a:text-is("Samples")')).locator('a:text-is("Samples")').click();
  // The sample folder opens by its arrow and lists its files and its notes.
  const arrow = 'tr:has-text("Hello sample") a:has(img[alt="Expand"])';
  await (await frameWith(page, 'nav', arrow)).locator(arrow).click();
  const nav = await frameWith(page, 'nav', 'a:text-is("Notes on the hello sample")');
  assert.ok(await nav.locator('a:text-is("hello.cpp")').count(), 'the folder lists its files');
  await nav.locator('a:text-is("Notes on the hello sample")').click();
  const content = await frameWith(page, 'content', 'input[name=targetdir]');
  await content.locator('input[name=targetdir]').fill(target);
  await content.locator('input[value=Copy]').click();
  await (await frameWith(page, 'content', 'button:text-is("Create")')).locator('button:text-is("Create")').click();
  await frameWith(page, 'content', 'h2:text-is("Project copied")');
  assert.match(await page.frame({ name: 'content' }).locator('body').innerText(), /^Project copied\s+0 of/);
}

test('the server\'s own pages copy the project at localhost too', async () => {
  const page = await browser.newPage();
  const target = path.join(scratch, 'at-localhost');
  await copyThroughTheTree(page, server.base.replace('127.0.0.1', 'localhost'), target);
  assert.ok(existsSync(path.join(target, 'hello.cpp')), 'the project was copied');
  assert.ok(existsSync(path.join(target, 'res')), 'with its subdirectory');
  await page.close();
});

test("the server's own copy form copies through its confirmation page", async () => {
  const page = await browser.newPage();
  const target = path.join(scratch, 'own');
  await fetch(`${server.base}/log-mark-own`);
  await copyThroughTheTree(page, server.base, target);
  assert.ok(existsSync(path.join(target, 'hello.cpp')), 'the project was copied');

  // Going back shows the confirmation page and the form again without posting anything again.
  await page.evaluate(() => history.back());
  await page.waitForFunction(() => /Create directory\?/.test(window.frames.content?.document.body?.innerText));
  await page.evaluate(() => history.back());
  await page.waitForFunction(() => window.frames.content?.document.querySelector('input[name=targetdir]'));
  await page.evaluate(() => history.forward());
  await page.waitForFunction(() => /Create directory\?/.test(window.frames.content?.document.body?.innerText));
  await fetch(`${server.base}/log-mark-copied`);
  let lines = [];
  for (let i = 0; i < 100 && !lines.some((l) => l.includes('/log-mark-copied ')); ++i) {
    await new Promise((r) => setTimeout(r, 100));
    lines = server.accessLog();
  }
  const own = lines.slice(lines.findIndex((l) => l.includes('/log-mark-own ')));
  assert.equal(own.filter((l) => l.startsWith('POST ')).length, 2, own.join('\n'));
  await page.close();
});
