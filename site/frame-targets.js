// Gives the server's "Window-target" header line its effect inside this frameset, and keeps the
// reader's place in every frame for going back, forward and reloading.
//
// The documentation server addresses each response to a frame ("nav", "content", "banner" or
// "_top") with that header line, which browsers of today ignore. This script watches the
// navigations of the frames of the page. A plain navigation is stopped and its address fetched
// once, with the same referring page; the page is then shown from its text in the frame that the
// line names (or where it was going when there is none), under its own address. So every click
// asks the server once for each page, but for a page that the line gives the whole window: the
// window loads that one itself.
//
// The state is the record of each history entry: for every frame the page it shows, that is its
// address, its referring page and the key under which its text is kept in the session's storage.
// A click makes an entry, in the frame that shows its page, with the record written into that
// frame's entry; what a page starts by itself (a tree that follows its page, a banner that
// follows its tree) changes the current entry's record. On going back or forward the browser
// changes only the address of the frames whose entries differ and leaves their documents, or
// loads a frame's page itself; either way every frame is then made to show its page of the
// entry's record, from the kept text, else fetched once with the page's referring page. The
// record of the current entry is the one of highest number among the frames' entries: a click
// numbers its entry above every other. A frameset page's own entries cannot serve: Chromium
// loads a frameset page again on going back or forward between them. The window's own entry
// keeps the current record too, so that reloading the window brings its frames back to the
// same pages.
(function () {
  // A frameset page of this kind that arrives inside a frame of one (the browser loaded a frame's
  // entry itself, and the server gave the whole window its answer) stops before its frames load:
  // the page around it shows the frame's page of its entry in its place.
  var around = null;
  try {
    around = window.parent !== window && window.parent.frameTargetsArrived;
  } catch (error) {
    // Another site's page around this one.
  }
  if (around) {
    document.frameTargetsStopped = true;
    window.stop();
    around(window);
    return;
  }

  // The record of the entry that the frames show: {step, owner, frames}. `step` numbers the
  // entry (a later click's is higher), `owner` names the frame whose entry the click made, and
  // `frames` holds the page of each frame: {url, referrer, text, post}, `text` being the key of
  // its kept text (empty when none is kept) and `post` marking the answer to a posted form, which
  // is never sent again. Null until the frameset's first pages have loaded, unless the window's
  // own entry kept one (a reload, or going back or forward to this frameset).
  var entry = keptEntry();
  // The visit under way into each frame: {page, native, push, browser}. A visit to be shown from
  // its text has only its page; `native` is the address that the browser is let load itself,
  // `push` marks a new entry that gets its record once it has loaded, and `browser` a page that
  // the browser loads by itself on going back, forward or reloading. A newer visit into a frame
  // replaces the older one, whose answer is then dropped.
  var visits = {};
  // Counts the returns to an entry by going back or forward: a click's answer that comes after
  // one is dropped.
  var returns = 0;
  // Whether the frameset page and the first documents of its frames have arrived.
  var started = false;

  // Called by a frameset page that stopped inside one of the frames, with its window.
  window.frameTargetsArrived = function (win) {
    var frame = frameOf(win);
    if (frame) arrived(frame);
  };

  // The record that the window's own entry kept, on a reload or on going back or forward to it.
  // Opening the window's address anew opens the start page, though Chromium keeps the entry's
  // state when the address is the one shown.
  function keptEntry() {
    var arrival = performance.getEntriesByType && performance.getEntriesByType("navigation")[0];
    if (!arrival || (arrival.type !== "reload" && arrival.type !== "back_forward")) return null;
    return recordOf(window);
  }

  // ---- The records in the entries' states. These functions alone read and write
  // history.state.

  // The record in the current entry of `win`, or null.
  function recordOf(win) {
    try {
      var state = win.history.state;
      return state && state.frameTargetsEntry ? state.frameTargetsEntry : null;
    } catch (error) {
      return null;
    }
  }

  // Writes `record` into the current entry of `win`, which keeps its address.
  function writeRecord(win, record) {
    win.history.replaceState({frameTargetsEntry: record}, "", win.location.href);
  }

  // Gives the current entry of `win` the address `url`; it keeps its record.
  function moveEntry(win, url) {
    win.history.replaceState(win.history.state, "", url);
  }

  // Makes a new entry of `win` at the address `url`, holding `record`.
  function pushEntry(win, url, record) {
    win.history.pushState({frameTargetsEntry: record}, "", url);
  }

  // Writes the current record into the entries that hold it: the frames' entries of its number
  // and the window's own entry, which a reload reads.
  function saveEntry() {
    forEachFrame(function (frame, win) {
      var record = recordOf(win);
      if (record && record.step === entry.step) writeRecord(win, entry);
    });
    writeRecord(window, entry);
  }

  // A copy of the current record in which the frame `name` shows `page`; a new entry's when
  // `push`, numbered above every entry before and owned by that frame.
  function entryWith(name, page, push) {
    var frames = {};
    for (var other in entry.frames) frames[other] = entry.frames[other];
    frames[name] = page;
    if (!push) return {step: entry.step, owner: entry.owner, frames: frames};
    return {step: Math.max(Date.now(), entry.step + 1), owner: name, frames: frames};
  }

  // ---- Pages, texts and frames.

  // The address without its anchor.
  function withoutFragment(url) {
    var at = url.indexOf("#");
    return at < 0 ? url : url.slice(0, at);
  }

  // Whether two pages are the same page: the server answers an address asked for from one page
  // alike each time; a form's answer is known by its text alone.
  function samePage(a, b) {
    if (!a || !b || withoutFragment(a.url) !== withoutFragment(b.url) || a.referrer !== b.referrer)
      return false;
    return a.post || b.post ? a.text === b.text && a.text !== "" : true;
  }

  // The page that the document in `win` shows: the one the script put there, else the one the
  // browser loaded, by its address and referring page.
  function pageIn(win) {
    var doc = win.document;
    return doc.frameTargetsPage || {url: win.location.href, referrer: doc.referrer, text: ""};
  }

  // The session's storage holds the texts under keys of their own.
  var textPrefix = "frameTargets:";

  // Keeps `text` and answers its key, or "" when it cannot be kept. When the storage is full the
  // texts of the pages not shown now go, and their entries fetch their pages again.
  function keepText(text) {
    var key = textPrefix + Date.now().toString(36) + "." + Math.random().toString(36).slice(2);
    for (var attempt = 0; attempt < 2; ++attempt) {
      try {
        sessionStorage.setItem(key, text);
        return key;
      } catch (error) {
        if (!dropTextsNotShown()) return "";
      }
    }
    return "";
  }

  // Removes the kept texts of every page that the current record does not show; answers false
  // when the storage cannot be read.
  function dropTextsNotShown() {
    var keep = {};
    if (entry)
      for (var name in entry.frames) keep[entry.frames[name].text] = true;
    try {
      for (var i = sessionStorage.length - 1; i >= 0; --i) {
        var old = sessionStorage.key(i);
        if (old && old.indexOf(textPrefix) === 0 && !keep[old]) sessionStorage.removeItem(old);
      }
      return true;
    } catch (error) {
      return false;
    }
  }

  // The kept text of the key, or null.
  function keptText(key) {
    try {
      return key ? sessionStorage.getItem(key) : null;
    } catch (error) {
      return null;
    }
  }

  // The text of an HTML answer, or null when it cannot be shown from its text: another
  // content type, or bytes outside ASCII, whose encoding only the browser's own load judges.
  function pageText(response, bytes) {
    if (!/^text\/html/i.test(response.headers.get("Content-Type") || "")) return null;
    var text = "";
    for (var at = 0; at < bytes.length; at += 8192) {
      var chunk = bytes.subarray(at, at + 8192);
      for (var i = 0; i < chunk.length; ++i)
        if (chunk[i] > 0x7f) return null;
      text += String.fromCharCode.apply(null, chunk);
    }
    return text;
  }

  // Fetches the address as asked for from `referrer` (posting `body` when given) and answers
  // {response, text}.
  function fetchPage(url, referrer, body) {
    var init = {referrer: referrer, credentials: "same-origin"};
    if (body) {
      init.method = "POST";
      init.body = body;
    }
    return fetch(url, init).then(function (response) {
      return response.arrayBuffer().then(function (buffer) {
        return {response: response, text: pageText(response, new Uint8Array(buffer))};
      });
    });
  }

  // Calls `visit` with every frame of the frameset whose document is this site's, and its window.
  function forEachFrame(visit) {
    var frames = document.getElementsByTagName("frame");
    for (var i = 0; i < frames.length; ++i)
      if (reachable(frames[i].contentWindow)) visit(frames[i], frames[i].contentWindow);
  }

  // The frame of the frameset named `name`, or null.
  function frameNamed(name) {
    var frames = document.getElementsByTagName("frame");
    for (var i = 0; i < frames.length; ++i)
      if (frames[i].name === name) return frames[i];
    return null;
  }

  // The frame of the frameset whose window is `win`, or null.
  function frameOf(win) {
    var frames = document.getElementsByTagName("frame");
    for (var i = 0; i < frames.length; ++i)
      if (frames[i].contentWindow === win) return frames[i];
    return null;
  }

  // Whether the script can work in the window: a document of this site, with the navigation
  // interface.
  function reachable(win) {
    try {
      return !!win && win.location.origin === location.origin && !!win.navigation;
    } catch (error) {
      return false;
    }
  }

  // Whether the address lies on this site.
  function sameOrigin(url) {
    try {
      return new URL(url).origin === location.origin;
    } catch (error) {
      return false;
    }
  }

  // ---- Showing a page in a frame.

  // Makes `text` the document of the frame under the address of `page`, in place of its current
  // document: the javascript: URL keeps the entry and its address. With a `record` the page
  // comes as a new entry of the frame that holds it; without, in the frame's current entry.
  // Answers false when the frame's document is not this site's.
  function showText(frame, page, text, record) {
    var win = frame.contentWindow;
    if (!reachable(win)) return false;
    try {
      if (record) pushEntry(win, page.url, record);
      else moveEntry(win, page.url);
    } catch (error) {
      return false;
    }
    visits[frame.name] = {page: page};
    win.frameTargetPage = text;
    win.location.href = "javascript:frameTargetPage";
    return true;
  }

  // Loads `page` into the frame as the browser does, in place of its current document, asked for
  // from its referring page: the window's address is that page's while the load starts.
  function loadNatively(frame, page) {
    visits[frame.name] = {page: page, native: page.url};
    var here = location.href;
    var moved = false;
    if (page.referrer && sameOrigin(page.referrer)) {
      moveEntry(window, page.referrer);
      moved = true;
    }
    try {
      frame.contentWindow.location.replace(page.url);
    } finally {
      if (moved) moveEntry(window, here);
    }
  }

  // Shows the answer to a click or to what a page started in a frame: as a new entry of that
  // frame (`push`) or in the current entry. `text` is null for a page that the browser loads
  // itself: a new entry from the window `source` that asked for it, so that the server sees the
  // same referring page as it did for the fetch.
  function showAnswer(frame, source, page, text, push) {
    var name = frame.name;
    entry = entryWith(name, page, push);
    if (text !== null && showText(frame, page, text, push ? entry : null)) {
      saveEntry();
    } else if (!push) {
      saveEntry();
      loadNatively(frame, page);
    } else {
      visits[name] = {page: page, native: page.url, push: true};
      source.frameTargetNext = [page.url, name];
      source.setTimeout("window.open(frameTargetNext[0], frameTargetNext[1])", 0);
      writeRecord(window, entry);
    }
  }

  // Makes the frame show `page`, its page in the current record: nothing when it shows that page
  // already, else from its kept text, else fetched again with its referring page (a form's
  // answer is not sent again). The frame's entry stays as it is. A frame whose document the
  // browser is still loading gets its page once that document has arrived.
  function showEntryPage(frame, page) {
    var name = frame.name;
    var visit = visits[name];
    if ((visit && visit.browser) || !frame.contentWindow.document.frameTargetsSeen) return;
    var now = pageIn(frame.contentWindow);
    if (samePage(now, page)) {
      // A page that the browser loaded itself is known by its text from now on.
      if (!page.text && now.text) {
        entry = entryWith(name, now, false);
        saveEntry();
      }
      return;
    }
    var text = keptText(page.text);
    if (text !== null && showText(frame, page, text, null)) return;
    if (page.post) return;
    var fetching = visits[name] = {page: page};
    fetchPage(page.url, page.referrer).then(function (answer) {
      if (visits[name] !== fetching) return;
      var again = {url: page.url, referrer: page.referrer, text: ""};
      if (answer.text !== null) again.text = keepText(answer.text);
      if (entry.frames[name] === page) {
        entry = entryWith(name, again, false);
        saveEntry();
      }
      if (answer.text === null || !showText(frame, again, answer.text, null))
        loadNatively(frame, again);
    }, function () {
      if (visits[name] === fetching) loadNatively(frame, page);
    });
  }

  // Makes every frame show its page of the entry whose record is `record`.
  function showEntry(record) {
    entry = record;
    writeRecord(window, entry);
    for (var name in entry.frames) {
      var frame = frameNamed(name);
      if (frame && reachable(frame.contentWindow)) showEntryPage(frame, entry.frames[name]);
    }
  }

  // The record of highest number among the current entries of the frames, or null.
  function newestRecord() {
    var newest = null;
    forEachFrame(function (frame, win) {
      var record = recordOf(win);
      if (record && (!newest || record.step > newest.step)) newest = record;
    });
    return newest;
  }

  // After going back or forward: the entry is the one whose frame entry has the highest number
  // (the one its click made), and every frame shows its page of that entry.
  function returnToEntry() {
    var record = newestRecord();
    if (!record) return;
    ++returns;
    showEntry(record);
  }

  var returning = false;

  // Returns to the entry once the frames' entries have all moved: going back or forward over
  // several frames reports each of them.
  function returnSoon() {
    if (returning) return;
    returning = true;
    setTimeout(function () {
      returning = false;
      returnToEntry();
    }, 0);
  }

  // Once the frameset page has been read and every frame's first document has arrived (the
  // window's load can come before a frame's document has run): the frames show the pages of the
  // entry that their entries or the window's kept record hold, or, on a fresh start, what they
  // show becomes the first entry. A reloaded window's frames have no record: only the frame
  // whose click made the entry gets it, as the frames' other entries stand for earlier entries
  // too.
  function startOnceArrived() {
    if (started || document.readyState === "loading") return;
    var frames = document.getElementsByTagName("frame");
    for (var i = 0; i < frames.length; ++i) {
      var win = frames[i].contentWindow;
      if (reachable(win) && !win.document.frameTargetsSeen) return;
    }
    started = true;
    var record = newestRecord();
    if (record) {
      showEntry(record);
    } else if (entry) {
      var owner = frameNamed(entry.owner);
      if (owner && reachable(owner.contentWindow)) writeRecord(owner.contentWindow, entry);
      showEntry(entry);
    } else {
      entry = {step: Date.now(), owner: "", frames: {}};
      forEachFrame(function (frame, win) {
        entry.frames[frame.name] = pageIn(win);
      });
      forEachFrame(function (frame, win) {
        writeRecord(win, entry);
      });
      writeRecord(window, entry);
    }
  }

  // A document that the browser loaded into a frame by itself, after the frameset's start: on
  // going back or forward (its entry holds a record) the frames return to that entry; a
  // frameset page that landed in the frame gives way to the frame's page of the current entry;
  // any other page (one that the script let go) becomes the frame's page of the current entry.
  function browserLoaded(frame, win) {
    if (recordOf(win)) {
      returnSoon();
    } else if (win.document.frameTargetsStopped) {
      if (entry.frames[frame.name]) showEntryPage(frame, entry.frames[frame.name]);
    } else {
      entry = entryWith(frame.name, pageIn(win), false);
      writeRecord(win, entry);
      saveEntry();
    }
  }

  // ---- The frames' navigations.

  // The address that the document's refresh line loads, or "" when it has none.
  function refreshTarget(doc) {
    var meta = doc.querySelector('meta[http-equiv="refresh" i]');
    var match = meta && /url\s*=\s*['"]?([^'"]*)/i.exec(meta.getAttribute("content") || "");
    if (!match) return "";
    try {
      return new URL(match[1].trim(), doc.baseURI).href;
    } catch (error) {
      return "";
    }
  }

  // The body of a posted form as the browser would send it, or null when only the browser's own
  // submission sends it alike: a file, a text outside ASCII (its encoding follows the page's),
  // or the plain-text encoding.
  function formBody(event) {
    var element = event.sourceElement;
    var form = element && (element.form || element);
    var type = (element && element.getAttribute && element.getAttribute("formenctype") &&
                element.formEnctype) || (form && form.enctype) || "application/x-www-form-urlencoded";
    var data = event.formData;
    var plain = true;
    data.forEach(function (value) {
      if (typeof value !== "string" || /[^\x00-\x7f]/.test(value)) plain = false;
    });
    if (!plain) return null;
    if (type === "multipart/form-data") return data;
    if (type === "application/x-www-form-urlencoded") return new URLSearchParams(data);
    return null;
  }

  // A jump within the frame's page: the new entry that it makes gets a record of its own, a new
  // number with the frame's page at the new address.
  function jumpWithin(frame, win, event) {
    event.intercept({handler: function () {
      var now = pageIn(win);
      var page = {url: win.location.href, referrer: now.referrer, text: now.text};
      if (now.post) page.post = true;
      win.document.frameTargetsPage = page;
      entry = entryWith(frame.name, page, true);
      writeRecord(win, entry);
      writeRecord(window, entry);
    }});
  }

  // A navigation in the frame: a plain one is stopped and fetched once; the browser's own loads
  // on going back, forward or reloading, and the loads that the script lets go, go ahead.
  function onNavigate(frame, win, event) {
    if (!started) return;
    var name = frame.name;
    var url = event.destination.url;
    var visit = visits[name];
    if (visit && visit.native === url) {
      visit.native = "";
      return;
    }
    if (event.hashChange) {
      if (event.navigationType === "push" && event.canIntercept) jumpWithin(frame, win, event);
      return;
    }
    if (!event.destination.sameDocument &&
        (event.navigationType === "traverse" || !event.cancelable)) {
      // The browser loads the frame's page itself: the frame gets its entry's page once the
      // document has arrived.
      visits[name] = {browser: true};
      return;
    }
    var destination = new URL(url);
    if (event.downloadRequest !== null || event.destination.sameDocument ||
        destination.origin !== location.origin || !/^https?:$/.test(destination.protocol))
      return;
    var source = win;
    var element = event.sourceElement;
    if (element && element.ownerDocument && element.ownerDocument.defaultView)
      source = element.ownerDocument.defaultView;
    var referrer = withoutFragment(source.location.href);
    var body = null;
    var shown = pageIn(win);
    if (event.navigationType === "reload") {
      // Loading a frame's page again asks for it from the page that it was asked for from.
      if (shown.post) return;
      referrer = shown.referrer;
    } else if (event.formData) {
      body = formBody(event);
      if (!body) return;
    }
    // A click adds an entry; what a page starts by itself changes the current one, and asks for
    // nothing when its page is shown already (a page shown again from its text starts it again).
    var push = event.navigationType === "push" && refreshTarget(win.document) !== url;
    if (!push && !body && showsAlready({url: url, referrer: referrer})) {
      event.preventDefault();
      return;
    }
    event.preventDefault();
    visitAnswer(frame, source, url, referrer, body, push);
  }

  // Whether a frame shows the page already.
  function showsAlready(page) {
    var found = false;
    forEachFrame(function (frame, win) {
      if (samePage(pageIn(win), page)) found = true;
    });
    return found;
  }

  // Fetches a click's address and shows its answer where its header line sends it: a page for
  // the whole window is loaded by the window itself, from the page that asked for it, so that on
  // going back to it the browser brings its frames from its history entry. An answer that comes
  // after the reader went back or forward is dropped.
  function visitAnswer(frame, source, url, referrer, body, push) {
    var returnsBefore = returns;
    fetchPage(url, referrer, body).then(function (answer) {
      if (returnsBefore !== returns) return;
      var target = answer.response.headers.get("Window-target");
      if (target === "_top" && !body) {
        source.frameTargetNext = url;
        source.setTimeout("window.open(frameTargetNext, '_top')", 0);
        return;
      }
      var page = {url: answer.response.url === withoutFragment(url) ? url : answer.response.url,
                  referrer: referrer, text: ""};
      if (body) page.post = true;
      if (answer.text !== null) page.text = keepText(answer.text);
      var shownIn = (target && target !== "_top" && frameNamed(target)) || frame;
      showAnswer(shownIn, source, page, answer.text, push);
    }, function () {
      if (returnsBefore === returns && !body)
        showAnswer(frame, source, {url: url, referrer: referrer, text: ""}, null, push);
    });
  }

  // ---- A document arriving in a frame.

  // The tree page gives its file-kind icons sizes of their own, 21 to 57 pixels wide and 12
  // or 16 high, and its spacer cells the browser's default type: a tree page shows every icon
  // at the size of the page icons and every row at one height, so that the labels of a level
  // line up.
  var treeIcons = ["ngcacrar", "ngcdwnar", "ngdoc", "ngseldoc"];
  var fileIcons = ["ngqcf", "ngexedll", "ngcpp", "nghpp", "ngh"];

  // The selector of the images of the named icons.
  function iconSelector(names) {
    return names.map(function (name) { return 'img[src$="/' + name + '.gif"]'; }).join(", ");
  }

  // Gives a tree page the style that lines its labels up.
  function styleTreePage(doc) {
    if (!doc.querySelector(iconSelector(treeIcons.concat(fileIcons)))) return;
    var style = doc.createElement("style");
    style.textContent =
        iconSelector(fileIcons) + " { width: 14px; height: 14px; vertical-align: top; }\n" +
        "td { font-size: 13px; line-height: 15px; }";
    (doc.head || doc.documentElement).appendChild(style);
  }

  // A page shown from its text opens at the anchor that its address names, as a loaded one does.
  function showFragment(win) {
    var id = decodeURIComponent(win.location.hash.slice(1));
    var doc = win.document;
    var anchor = id && (doc.getElementById(id) || doc.getElementsByName(id)[0]);
    if (anchor) anchor.scrollIntoView();
  }

  // A new document in the frame, once loaded (or stopped, for a frameset page): the one that the
  // visit under way brought, or one that the browser loaded itself. Either way its window's
  // navigations are watched from now on.
  function arrived(frame) {
    var win = frame.contentWindow;
    if (!reachable(win) || win.document.frameTargetsSeen) return;
    var doc = win.document;
    doc.frameTargetsSeen = true;
    var visit = visits[frame.name];
    delete visits[frame.name];
    // The script never shows a frameset page in a frame: one there is the browser's own load.
    if (visit && visit.page && !doc.frameTargetsStopped &&
        withoutFragment(visit.page.url) === withoutFragment(win.location.href)) {
      doc.frameTargetsPage = visit.page;
      if (visit.push) writeRecord(win, entry);
      showFragment(win);
    } else if (started) {
      browserLoaded(frame, win);
    }
    if (!doc.frameTargetsStopped) styleTreePage(doc);
    win.navigation.addEventListener("navigate", function (event) { onNavigate(frame, win, event); });
    // Going back or forward between the frame's entries.
    win.addEventListener("popstate", returnSoon);
    startOnceArrived();
  }

  document.addEventListener("load", function (event) {
    if (event.target && event.target.tagName === "FRAME") arrived(event.target);
  }, true);
  window.addEventListener("load", startOnceArrived);
})();
