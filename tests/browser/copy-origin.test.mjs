// The project copy from the browser: a copy form that a page of another site posts to the
// documentation server is refused, while the server's own form copies through its confirmation
// page, and going back and forward through its pages posts nothing again. The other site is a
// second lighttpd on another port.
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
  writeFileSync(path.join(siteDir, 'copy.htm'), [
    '<html><body>',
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

test('a copy form posted from a page of another site is refused', async () => {
  const page = await browser.newPage();
  await page.goto(`${otherSite.base}/copy.htm`);
  await Promise.all([page.waitForURL(`${server.base}/**`), page.locator('input[type=submit]').click()]);
  assert.match(await page.locator('body').innerText(), /Local requests only/);
  assert.ok(!existsSync(path.join(scratch, 'from-other-site')), 'nothing was copied');
  await page.close();
});

test("the server's own copy form copies through its confirmation page", async () => {
  const page = await browser.newPage();
  const target = path.join(scratch, 'own');
  await fetch(`${server.base}/log-mark-own`);
  await page.goto(`${server.base}${programPath}/hlp/qncpp/Reframes/0/samples/about.htm`);
  const content = () => page.frame({ name: 'content' });
  await page.waitForFunction(() => window.frames.content?.document.querySelector('h1'));
  await content().locator('a:text-is("the notes of the sample")').click();
  await page.waitForFunction(() => /readme/.test(window.frames.content?.location.href) &&
                                   window.frames.content.document.querySelector('form'));
  await content().locator('input[name=targetdir]').fill(target);
  await content().locator('input[value=Copy]').click();
  await page.waitForFunction(() => /Create directory\?/.test(window.frames.content?.document.body?.innerText));
  await content().locator('button:text-is("Create")').click();
  await page.waitForFunction(() => /Project copied/.test(window.frames.content?.document.body?.innerText));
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
