// The sample documentation set as a reader meets it, in headless Chromium: the banners at three
// window sizes, the project-file page, the User interface and Glossary pages in their frames, a
// crawl of every tree page and every link in it, and the server's access log, which shows how
// often each click ran the program.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { startServer, buildDir, programPath, launchBrowser } from './server.mjs';

const db = `${programPath}/hlp/qncpp`;
const artifacts = path.join(buildDir, 'browser');
// Every information type with the address that opens it in its frames and the heading of its
// start page.
const types = [
  ['Tasks', 'Reframet/0/tasks/overview.htm', 'Overview of tasks'],
  ['Concepts', 'Reframec/0/concepts/projects.htm', 'Projects and targets'],
  ['Reference', 'Reframer/0/ref/options.htm', 'Compiler options'],
  ['Guides', 'Reframeb/0/gde/start.htm', 'Getting started'],
  ['Samples', 'Reframes/0/samples/about.htm', 'About the samples'],
  ['Tutorial', 'Reframeg/0/tutorial/g1main.htm', 'Tutorial'],
  ['User interface', 'Extract/0/hgui.htm', 'The main window'],
  ['Glossary', 'Extract/0/hggloss.htm', 'Glossary'],
];
// The head that the program puts in front of its message pages.
const messageTitle = 'Quenterra C++ Navigation';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  mkdirSync(artifacts, { recursive: true });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

// A page of its own browser context (a fresh cache) that records what went wrong: failed
// requests, answers of 400 and above, console errors and script errors; so does every tab
// opened from it.
async function readerPage(width = 1280, height = 800) {
  const context = await browser.newContext({ viewport: { width, height } });
  context.on('page', recordProblems);
  const page = await context.newPage();
  recordProblems(page);
  return page;
}

function recordProblems(page) {
  if (page.problems) return;
  page.problems = [];
  // A request that a following click cuts short is no fault.
  page.on('requestfailed', (r) => {
    if (r.failure()?.errorText !== 'net::ERR_ABORTED')
      page.problems.push(`failed: ${r.url()} ${r.failure()?.errorText}`);
  });
  page.on('response', (r) => { if (r.status() >= 400) page.problems.push(`${r.status()}: ${r.url()}`); });
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => page.problems.push(`script: ${e.message}`));
}

// The frame `name` once it holds `selector`: a frame of a page that replaced the frameset is
// looked up afresh until then.
async function frameWith(page, name, selector, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const frame = page.frame({ name });
    if (frame && !frame.isDetached() && (await frame.locator(selector).count().catch(() => 0)) > 0)
      return frame;
    if (Date.now() > end) throw new Error(`frame ${name} never showed ${selector}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Clicks the first element of `selector` in the frame `name`, once it is there.
async function clickIn(page, name, selector) {
  await (await frameWith(page, name, selector)).locator(selector).first().click();
}

async function openType(page, address) {
  await page.goto(`${server.base}${db}/${address}`);
  await frameWith(page, 'banner', 'h1');
  await frameWith(page, 'nav', 'a');
  await frameWith(page, 'content', 'body *');
}

// Fails when the document of `frame` is a message page or shows a placeholder left standing.
// The project-file page is made from a message too, and is the page it should be.
async function assertReaderPage(frame, what) {
  const text = await frame.evaluate(() => (document.body ? document.body.innerText : ''));
  assert.doesNotMatch(text, /%[1-6]/, `${what}: ${text}`);
  if (!/\/QCF\//.test(frame.url()))
    assert.notEqual(await frame.title(), messageTitle, `${what} is a message page: ${text}`);
}

const bannerLayout = (frame) => frame.evaluate(() => [...document.querySelectorAll('a')].map((a) => {
  const box = a.getBoundingClientRect();
  const x = box.left + box.width / 2;
  const y = box.top + box.height / 2;
  return {
    text: a.textContent,
    here: a.classList.contains('here'),
    inside: box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight,
    onTop: a.contains(document.elementFromPoint(x, y)),
  };
}));

for (const [width, height] of [[800, 600], [1280, 800], [1920, 1080]]) {
  test(`at ${width}x${height} every banner links every type to its start page and marks its own`, async () => {
    const page = await readerPage(width, height);
    await openType(page, types[0][1]);
    await page.screenshot({ path: path.join(artifacts, `window-${width}x${height}.png`) });
    // Each banner's link to the next type is clicked in turn, so every banner is seen.
    for (let i = 0; i < types.length; ++i) {
      const [type, , start] = types[i];
      const banner = await frameWith(page, 'banner', `h1:text-is("Quenterra C++ ${type}")`);
      await frameWith(page, 'content', `h1:text-is("${start}")`);
      const links = await bannerLayout(banner);
      assert.deepEqual(links.map((l) => l.text), types.map(([t]) => t), `banner of ${type}`);
      assert.deepEqual(links.filter((l) => l.here).map((l) => l.text), [type]);
      for (const link of links)
        assert.ok(link.inside && link.onTop, `${link.text} can be seen and clicked on the ${type} banner`);
      await banner.locator(`a:text-is("${types[(i + 1) % types.length][0]}")`).click();
    }
    await frameWith(page, 'banner', `h1:text-is("Quenterra C++ ${types[0][0]}")`);
    assert.deepEqual(page.problems, []);
    await page.context().close();
  });
}

test("the project-file page's links lead to the project file and back", async () => {
  const page = await readerPage();
  await openType(page, 'Reframes/0/samples/about.htm');
  await clickIn(page, 'nav', 'a:text-is("Hello project file")');
  let content = await frameWith(page, 'content', 'h2:text-is("Project file hello.qcf")');
  assert.match(await content.locator('body').innerText(), /project file of the sample in the folder hello/);
  await assertReaderPage(content, 'the project-file page');

  await content.locator('a:text-is("Show the project file")').click();
  content = await frameWith(page, 'content', 'text=[Project]');
  assert.equal(await content.title(), 'hello.qcf');
  await assertReaderPage(content, 'the project file');

  await page.evaluate(() => history.back());
  content = await frameWith(page, 'content', 'h2:text-is("Project file hello.qcf")');
  await content.locator('a:text-is("Back")').click();
  content = await frameWith(page, 'content', 'h1:text-is("About the samples")');
  await assertReaderPage(content, 'the page before the project-file page');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('User interface and Glossary pages open in the frames, their trees lead on, and back', async () => {
  const page = await readerPage();
  await openType(page, types[0][1]);
  const frames = () => page.frames().map((f) => f.name()).filter(Boolean).sort();

  // From a task page into the user interface: the page shows in the content frame, the tree
  // moves to its branch, and its tree leads to the next page.
  await clickIn(page, 'content', 'a:text-is("The main window")');
  await frameWith(page, 'content', 'h1:text-is("The main window")');
  const nav = await frameWith(page, 'nav', 'a:text-is("The menus")');
  await nav.locator('a:text-is("The menus")').click();
  const content = await frameWith(page, 'content', 'h1:text-is("The menus")');
  assert.deepEqual(frames(), ['banner', 'content', 'nav']);
  await assertReaderPage(content, 'The menus');

  // The banner opens the glossary in its frameset; a link from there to a concept brings the
  // frameset of the concepts.
  await clickIn(page, 'banner', 'a:text-is("Glossary")');
  await frameWith(page, 'banner', 'h1:text-is("Quenterra C++ Glossary")');
  const glossary = await frameWith(page, 'content', 'h1:text-is("Glossary")');
  await frameWith(page, 'nav', 'a:text-is("Glossary")');
  await glossary.locator('a:text-is("Projects and targets")').click();
  await frameWith(page, 'banner', 'h1:text-is("Quenterra C++ Concepts")');
  await frameWith(page, 'content', 'h1:text-is("Projects and targets")');
  assert.deepEqual(frames(), ['banner', 'content', 'nav']);
  // Back brings the glossary with its own frames.
  await page.evaluate(() => history.back());
  await frameWith(page, 'banner', 'h1:text-is("Quenterra C++ Glossary")');
  await frameWith(page, 'content', 'h1:text-is("Glossary")');

  await clickIn(page, 'banner', 'a:text-is("User interface")');
  await frameWith(page, 'banner', 'h1:text-is("Quenterra C++ User interface")');
  await frameWith(page, 'content', 'h1:text-is("The main window")');
  await frameWith(page, 'nav', 'a:text-is("The menus")');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

// The arrows' tree pages and the document links of the tree page in `nav`.
const treeLinks = (nav) => nav.evaluate(() => {
  const links = [...document.querySelectorAll('a[href]')];
  return {
    arrows: links.filter((a) => a.querySelector('img')).map((a) => a.href.replace(/#.*/, '')),
    documents: links.filter((a) => a.target === 'content')
      .map((a) => ({ href: a.href, raw: a.getAttribute('href'), text: a.textContent })),
  };
});

// Shows the tree page `tree` in the frame nav of the type's frameset, opening the frameset
// again when a page took the window.
async function showTree(page, address, tree) {
  let nav = page.frame({ name: 'nav' });
  if (!nav || !page.frame({ name: 'banner' })) {
    await openType(page, address);
    nav = page.frame({ name: 'nav' });
  }
  if (nav.url().replace(/#.*/, '') !== tree) {
    await nav.evaluate((url) => { location.href = url; }, tree);
    await page.waitForFunction((url) => window.frames.nav?.location.href.replace(/#.*/, '') === url &&
                                         window.frames.nav.document.readyState === 'complete', tree);
  }
  return frameWith(page, 'nav', 'a');
}

// The frame that shows the page of `href` after a click: the content frame, or the window
// itself when the page took it.
async function shownPage(page, href) {
  const wanted = href.replace(/#.*/, '');
  const end = Date.now() + 10000;
  for (;;) {
    for (const frame of [page.frame({ name: 'content' }), page.mainFrame()]) {
      if (frame && frame.url().replace(/#.*/, '') === wanted &&
          (await frame.locator('body *, frameset').count().catch(() => 0)) > 0)
        return frame;
    }
    if (Date.now() > end) throw new Error(`${href} was never shown`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

test('a crawl of every tree page and every link in it meets no fault and no message page', async () => {
  const page = await readerPage();
  const seenTrees = new Set();
  const seenLinks = new Set();
  const contentLinks = new Map();  // address -> the page that links to it
  for (const [type, address] of types) {
    await openType(page, address);
    const pending = [page.frame({ name: 'nav' }).url().replace(/#.*/, '')];
    while (pending.length > 0) {
      const tree = pending.shift();
      if (seenTrees.has(tree)) continue;
      seenTrees.add(tree);
      const { arrows, documents } = await treeLinks(await showTree(page, address, tree));
      pending.push(...arrows);
      for (const link of documents) {
        if (seenLinks.has(link.href)) continue;
        seenLinks.add(link.href);
        const nav = await showTree(page, address, tree);
        await nav.locator(`a[href="${link.raw}"]`).first().click();
        const shown = await shownPage(page, link.href);
        await assertReaderPage(shown, `${type}: ${link.text}`);
        for (const href of await shown.evaluate(() => [...document.links].map((a) => a.href)))
          if (/^https?:/.test(href) && !contentLinks.has(href)) contentLinks.set(href, shown.url());
      }
    }
  }
  // The links of the pages so reached, asked for as the browser does from their page.
  for (const [href, from] of contentLinks) {
    const answer = await page.request.get(href, { headers: { Referer: from } });
    assert.equal(answer.status(), 200, href);
    const text = (await answer.body()).toString('latin1');
    if (/^text\/html/.test(answer.headers()['content-type']) && !/\/QCF\//.test(href)) {
      assert.ok(!text.includes(`<title>${messageTitle}</title>`), `${href} from ${from} is a message page`);
      assert.doesNotMatch(text, /%[1-6]/, href);
    }
  }
  assert.ok(seenTrees.size >= 10 && seenLinks.size >= 30, `${seenTrees.size} trees, ${seenLinks.size} links`);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

// Puts a mark into the access log: a request for an address of its own, logged after every
// request that ended before it.
async function markLog(name, on = server) {
  await fetch(`${on.base}/log-mark-${name}`);
}

// The access log's lines between the marks `from` and `to` (marks left out), once lighttpd has
// written them: it writes the log about once a second.
async function logBetween(from, to, on = server) {
  for (let i = 0; i < 100; ++i) {
    const lines = on.accessLog();
    const start = lines.findIndex((line) => line.includes(`/log-mark-${from} `));
    const end = lines.findIndex((line) => line.includes(`/log-mark-${to} `));
    if (start >= 0 && end >= 0) return lines.slice(start + 1, end).filter((line) => !line.includes('/log-mark-'));
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the access log never showed the marks ${from} and ${to}`);
}

const requested = (lines) => lines.map((line) => line.split(' ')[1]);
const repeated = (list) => list.filter((item, i) => list.indexOf(item) !== i);

test('each click asks the server once for each page, and for each icon once in the walk', async () => {
  const page = await readerPage();
  await markLog('walk');
  await openType(page, types[0][1]);
  const seldoc = 'img[src$="/ngseldoc.gif"]';
  // What is clicked, and what shows once its pages have come, the synchronised tree included.
  const clicks = [
    ['a page from the tree', 'nav', 'a:text-is("Creating a project")', 'nav',
     'a:text-is("Choosing a project type")'],
    ['an arrow of the tree', 'nav', 'tr:has(a:text-is("Building and running")) img[src$="/ngcacrar.gif"]',
     'nav', 'a:text-is("Build settings")'],
    ['a page of the same type', 'content', 'a:text-is("Adding source files")', 'nav', seldoc],
    ['a page of another type', 'content', 'a:text-is("Incremental builds")', 'banner',
     'h1:text-is("Quenterra C++ Concepts")'],
    ['a type in the banner', 'banner', 'a:text-is("Reference")', 'content', 'h1:text-is("Compiler options")'],
    ['a frameset for the window', 'content', 'a:text-is("The two lists side by side")', 'bar',
     'a:text-is("Back to the reference")', /\/ref\/compare\.htm$/],
  ];
  for (const [n, [, frameName, selector, shownIn, shows]] of clicks.entries()) {
    await markLog(`click-${n}`);
    await clickIn(page, frameName, selector);
    await frameWith(page, shownIn, shows);
    await new Promise((r) => setTimeout(r, 300));
  }
  await markLog('end');
  for (const [n, [what, , , , , windowPage]] of clicks.entries()) {
    const runs = requested(await logBetween(`click-${n}`, n + 1 < clicks.length ? `click-${n + 1}` : 'end'))
      .filter((url) => url.startsWith(programPath) && !/\/images\//.test(url));
    assert.ok(runs.length > 0, what);
    // A page for the whole window is fetched for its line and then loaded by the window.
    const again = repeated(runs);
    if (windowPage) assert.ok(again.length === 1 && windowPage.test(again[0]), `${what}: ${runs.join(' ')}`);
    else assert.deepEqual(again, [], `${what}: ${runs.join(' ')}`);
  }
  const images = requested(await logBetween('walk', 'end')).filter((url) => /\/images\//.test(url));
  assert.ok(images.length > 0);
  assert.deepEqual(repeated(images), [], 'icons asked for again');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

// What the reader sees in the three frames: the page in "content" and in "banner" (address and
// heading), the tree in "nav" (its address, its marked row and its unfolded rows), and the
// number of frames in the window.
async function framesSeen(page) {
  const seen = { frames: page.frames().length - 1 };
  for (const name of ['content', 'banner', 'nav']) {
    const frame = page.frame({ name });
    seen[name] = frame && await frame.evaluate(() => {
      const label = (img) => img.closest('tr').innerText.trim();
      return {
        url: location.href,
        heading: document.querySelector('h1')?.textContent ?? '',
        marked: [...document.querySelectorAll('img[src$="/ngseldoc.gif"]')].map(label),
        unfolded: [...document.querySelectorAll('img[src$="/ngcdwnar.gif"]')].map(label),
      };
    }).catch(() => null);
  }
  return seen;
}

// The pages of the walk of the frames, step by step: the clicks that lead there.
const walk = [
  { step: 'the start page', content: 'Overview of tasks', banner: 'Tasks', marked: [], unfolded: [] },
  { step: '"Building and running" in the tree', click: ['nav', 'Building and running'],
    content: 'Building and running', banner: 'Tasks', marked: [], unfolded: ['Building and running'] },
  { step: '"Build settings"', click: ['content', 'Build settings'], content: 'Build settings',
    banner: 'Tasks', marked: ['Build settings'], unfolded: ['Building and running'] },
  { step: '"Compiler options"', click: ['content', 'Compiler options'], content: 'Compiler options',
    banner: 'Reference', marked: [], unfolded: ['Compiler options'] },
];

// Waits until the frames show the step of the walk (the tree and banner that follow a page come
// a second or two after it), then answers what they show. The limit only guards against a hang.
async function reachStep(page, want, what) {
  const end = Date.now() + 30000;
  for (;;) {
    const seen = await framesSeen(page);
    if (seen.content?.heading === want.content && seen.banner?.heading === `Quenterra C++ ${want.banner}` &&
        JSON.stringify(seen.nav?.marked) === JSON.stringify(want.marked) &&
        JSON.stringify(seen.nav?.unfolded) === JSON.stringify(want.unfolded))
      return seen;
    if (Date.now() > end) assert.fail(`${what}: the frames show ${JSON.stringify(seen)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const withoutFragment = (url) => url.replace(/#.*/, '');
const sorted = (list) => [...list].sort();

// The three window sizes walk at the same time, each with a server of its own, whose access log
// holds its runs only.
describe('Back, Forward and Reload in the frames', { concurrency: true }, () => {
  const servers = [];
  before(async () => {
    for (let i = 0; i < 3; ++i) servers.push(await startServer());
  });
  after(() => servers.forEach((s) => s.stop()));

  for (const [index, [width, height]] of [[800, 600], [1280, 800], [1920, 1080]].entries()) {
    test(`at ${width}x${height} Back and Forward show each step's pages in every frame, Reload keeps the last, the address opens the start`, async () => {
      const own = servers[index];
      const page = await readerPage(width, height);
      // Each action: what it does, the step of the walk that it shows, and how long to wait on
      // it for what its pages start by themselves: a page shown again from its text holds its
      // refresh to the tree, which fires after a second (and must ask for nothing). Forward 1
      // and 2 show the pages of Back 2 and 1 again.
      const actions = [
        ['open', () => page.goto(`${own.base}/`), 0, 0],
        ...walk.slice(1).map((want, i) =>
          [want.step, () => clickIn(page, want.click[0], `a:text-is("${want.click[1]}")`), i + 1, 0]),
        ['Back 1', () => page.evaluate(() => history.back()), 2, 1300],
        ['Back 2', () => page.evaluate(() => history.back()), 1, 1300],
        ['Back 3', () => page.evaluate(() => history.back()), 0, 0],
        ['Forward 1', () => page.evaluate(() => history.forward()), 1, 0],
        ['Forward 2', () => page.evaluate(() => history.forward()), 2, 0],
        ['Forward 3', () => page.evaluate(() => history.forward()), 3, 1300],
        ['Reload', () => page.reload(), 3, 1300],
        // The address that the window shows, opened anew, brings the start page.
        ['the start address', () => page.goto(`${own.base}${db}/${types[0][1]}`), 0, 0],
      ];
      const seenAt = [];
      for (const [n, [what, act, step, settle]] of actions.entries()) {
        await markLog(`frames-${n}`, own);
        await act();
        const seen = await reachStep(page, walk[step], what);
        await new Promise((r) => setTimeout(r, 300 + settle));
        assert.equal(seen.frames, 3, `${what}: ${JSON.stringify(seen)}`);
        // The same pages under the same addresses as when the walk came there.
        if (seenAt[step]) assert.deepEqual(await framesSeen(page), seenAt[step], what);
        else seenAt[step] = await framesSeen(page);
        if (what === 'Reload') await page.screenshot({ path: path.join(artifacts, `history-${width}x${height}.png`) });
      }
      await markLog('frames-end', own);

      // The program's runs of each action: the walk runs it once for each page it shows; going
      // back and forward runs it only for a page that the browser loaded itself at the start,
      // which the script fetches again once; a reload runs it for the frameset and its frames.
      const runsOf = async (n) => {
        const next = n + 1 < actions.length ? `frames-${n + 1}` : 'frames-end';
        return requested(await logBetween(`frames-${n}`, next, own))
          .filter((url) => url.startsWith(programPath) && !/\/images\//.test(url));
      };
      const pagesOf = (step, ...frames) => frames.map((name) => new URL(withoutFragment(seenAt[step][name].url)).pathname);
      const opening = [`${db}/${types[0][1]}`, ...pagesOf(0, 'nav', 'content', 'banner')];
      const expected = {
        'open': opening,
        // A click: its page, the tree that follows it, and at a page of another type the banner
        // that follows the tree.
        [walk[1].step]: pagesOf(1, 'content', 'nav'),
        [walk[2].step]: pagesOf(2, 'content', 'nav'),
        [walk[3].step]: pagesOf(3, 'content', 'nav', 'banner'),
        // Back to Build settings under the Tasks banner, and then to the start page with its tree.
        'Back 1': pagesOf(0, 'banner'),
        'Back 2': [],
        'Back 3': pagesOf(0, 'nav', 'content'),
        'Forward 1': [],
        'Forward 2': [],
        'Forward 3': [],
        'Reload': opening,
        'the start address': opening,
      };
      for (const [n, [what]] of actions.entries())
        assert.deepEqual(sorted(await runsOf(n)), sorted(expected[what]), `the program's runs for ${what}`);
      assert.deepEqual(page.problems, []);
      await page.context().close();
    });
  }
});

test('a jump within a page is an entry of its own, which Back and Forward pass without asking the server', async () => {
  const page = await readerPage();
  await page.goto(`${server.base}/`);
  await reachStep(page, walk[0], 'open');
  await clickIn(page, 'nav', 'a:text-is("Building and running")');
  const before = await reachStep(page, walk[1], walk[1].step);
  await markLog('jump');
  // A link to an anchor of the page, as the script of a page would follow it.
  await page.evaluate(() => { window.frames.content.location.hash = 'steps'; });
  await page.waitForFunction(() => window.frames.content.location.hash === '#steps');
  const jumped = { ...before, content: { ...before.content, url: `${before.content.url}#steps` } };
  for (const [what, act, want] of [['Back', () => history.back(), before], ['Forward', () => history.forward(), jumped]]) {
    await page.evaluate(act);
    await page.waitForFunction((url) => window.frames.content.location.href === url, want.content.url);
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(await reachStep(page, walk[1], what), want, what);
  }
  await markLog('jump-end');
  const runs = requested(await logBetween('jump', 'jump-end')).filter((url) => url.startsWith(programPath));
  assert.deepEqual(runs, []);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('Back from a frameset that took the window shows the page of the entry, which the browser loaded into its frame itself', async () => {
  const page = await readerPage();
  await page.goto(`${server.base}${db}/Reframer/0/ref/options.htm`);
  await frameWith(page, 'content', 'h1:text-is("Compiler options")');
  await clickIn(page, 'nav', 'a:text-is("Compiler options")');
  await clickIn(page, 'nav', 'a:text-is("Warning options")');
  const want = { content: 'Warning options', banner: 'Reference', marked: ['Warning options'], unfolded: ['Compiler options'] };
  const before = await reachStep(page, want, 'Warning options');
  await new Promise((r) => setTimeout(r, 300));
  await clickIn(page, 'nav', 'a:text-is("Options side by side")');
  await frameWith(page, 'bar', 'a:text-is("Back to the reference")');
  await new Promise((r) => setTimeout(r, 300));
  await markLog('frameset-back');
  // The browser loads the content frame's entry itself, from the frameset, and the server
  // answers it with the frameset of the reference pages.
  await page.evaluate(() => history.back());
  await reachStep(page, want, 'Back');
  await new Promise((r) => setTimeout(r, 1300));
  const seen = await reachStep(page, want, 'Back, after the tree');
  await markLog('frameset-back-end');
  assert.equal(seen.frames, 3, JSON.stringify(seen));
  assert.deepEqual(seen, before);
  // Each page of the entry at most once, and no frame of a frameset inside a frame.
  const runs = requested(await logBetween('frameset-back', 'frameset-back-end'))
    .filter((url) => url.startsWith(programPath) && !/\/images\//.test(url));
  const pages = [page.url(), seen.nav.url, seen.content.url, seen.banner.url].map((url) => new URL(withoutFragment(url)).pathname);
  assert.deepEqual(runs.filter((url) => !pages.includes(url)), [], runs.join(' '));
  assert.deepEqual(repeated(runs), [], runs.join(' '));
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a link opened in a tab of its own, and an address typed, show the page in its frames', async () => {
  const page = await readerPage();
  await openType(page, types[0][1]);
  // The tab's first page: the frameset, whose page in "content" synchronises nothing; after the
  // tree's refresh time it still shows the page in its three frames.
  const inItsFrames = async (tab, heading, what) => {
    await frameWith(tab, 'content', `h1:text-is("${heading}")`);
    await new Promise((r) => setTimeout(r, 1500));
    const seen = await framesSeen(tab);
    assert.equal(seen.frames, 3, `${what}: ${JSON.stringify(seen)}`);
    assert.equal(seen.content?.heading, heading, what);
    assert.equal(seen.banner?.heading, 'Quenterra C++ Tasks', what);
    assert.ok(seen.nav?.unfolded, `${what}: the tree`);
    assert.deepEqual(tab.problems, [], what);
  };
  for (const [what, frameName, link, heading] of [
    ['a tree link', 'nav', 'Using the sample projects', 'Using the sample projects'],
    ['a content link', 'content', 'Creating a project', 'Creating a project'],
  ]) {
    const opened = page.context().waitForEvent('page');
    await (await frameWith(page, frameName, `a:text-is("${link}")`)).locator(`a:text-is("${link}")`)
      .first().click({ modifiers: ['ControlOrMeta'] });
    const tab = await opened;
    await inItsFrames(tab, heading, what);
    await tab.close();
  }
  const typed = await readerPage();
  await typed.goto(`${server.base}${db}/Extract/11/tasks/usesamp.htm`);
  await inItsFrames(typed, 'Using the sample projects', 'a typed address');
  await typed.context().close();
  assert.deepEqual(page.problems, []);
  await page.context().close();
});
