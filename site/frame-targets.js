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
// A click adds one history entry, in the frame that shows its page; what a page starts by
// itself (a tree that follows its page, a banner that follows its tree) changes the current
// entry. Each entry records the page of every frame: its address, its referring page and the key
// under which its text is kept in the session's storage. On going back or forward the browser
// changes only the address of the frames whose entries differ, and leaves their documents: the
// script then shows each frame's page of the entry that is now current from its kept text,
// without asking the server; a page that the browser loaded itself, or whose text is gone, is
// fetched again with the referring page it had. A frameset page's own entries cannot serve:
// Chromium loads a frameset page again on going back or forward between them. The window's own
// entry keeps the current record too, so that reloading the window brings its frames back to the
// same pages.
(function () {
  // The page that each frame shows, or is about to show: {url, referrer, text, post}, `text`
  // being the key of its kept text (empty when none is kept) and `post` marking the answer to a
  // posted form, which is never sent again.
  var shown = {};
  // The page whose document is on its way into each frame.
  var arriving = {};
  // For each frame, the number of pages sent to it: a late answer for an earlier one is dropped.
  var sent = {};
  // The frames whose page on its way is a new entry that the browser loads, which gets its
  // record once the page has loaded.
  var stamp = {};
  // For each frame, the address of a jump within its page that is under way.
  var jumping = {};
  // Addresses whose next navigation in a frame goes ahead as the browser does it.
  var released = {};
  // Counts the traversals: an answer fetched for a click before one is dropped.
  var traversals = 0;
  // The record of the current entry: its number (entries made later have higher numbers) and the
  // page of each frame. A window reloaded, or loaded again on going back or forward, starts from
  // the record that its own entry kept, and brings each frame back to its page once the frame
  // has loaded. Opening the window's address anew opens its start page, though Chromium keeps
  // the entry's state when the address is the one shown.
  var arrival = performance.getEntriesByType && performance.getEntriesByType("navigation")[0];
  var kept = history.state && history.state.frameTargets && arrival &&
             (arrival.type === "reload" || arrival.type === "back_forward") ? history.state : null;
  var current = kept ? {step: kept.frameTargetsStep, frames: copy(kept.frameTargets),
                        owner: kept.frameTargetsOwner}
                     : {step: newStep(), frames: {}, owner: ""};
  var restoring = kept ? copy(kept.frameTargets) : {};
  var lastStep = current.step;
  // A frameset page of this kind that arrives inside a frame of one (an entry loaded again with
  // the wrong referring page) stops before its frames load: the page around it shows the
  // frame's page of its entry.
  window.frameTargets = function (win) {
    var frames = document.getElementsByTagName("frame");
    for (var i = 0; i < frames.length; ++i)
      if (frames[i].contentWindow === win) watch(frames[i]);
  };
  try {
    if (window.parent !== window && window.parent.frameTargets) {
      window.frameTargetsStopped = true;
      window.stop();
      window.parent.frameTargets(window);
      return;
    }
  } catch (error) {
    // Another site's page around this one.
  }

  function copy(frames) {
    var result = {};
    for (var name in frames) result[name] = frames[name];
    return result;
  }

  function newStep() {
    lastStep = Math.max(Date.now(), (lastStep || 0) + 1);
    return lastStep;
  }

  function withoutFragment(url) {
    var at = url.indexOf("#");
    return at < 0 ? url : url.slice(0, at);
  }

  function samePage(a, b) {
    if (!a || !b || withoutFragment(a.url) !== withoutFragment(b.url) || a.referrer !== b.referrer)
      return false;
    // The server answers an address asked for from one page alike each time; a form's answer is
    // known by its text alone.
    return a.post || b.post ? a.text === b.text && a.text !== "" : true;
  }

  // The session's storage holds the texts under keys of their own.
  var textPrefix = "frameTargets:";

  function keepText(text) {
    var key = textPrefix + Date.now().toString(36) + "." + Math.random().toString(36).slice(2);
    for (var attempt = 0; attempt < 2; ++attempt) {
      try {
        sessionStorage.setItem(key, text);
        return key;
      } catch (error) {
        // The storage is full: the texts of the pages not shown now go, and their entries fetch
        // their pages again.
        try {
          var keep = {};
          for (var name in shown) keep[shown[name].text] = true;
          for (var i = sessionStorage.length - 1; i >= 0; --i) {
            var old = sessionStorage.key(i);
            if (old && old.indexOf(textPrefix) === 0 && !keep[old]) sessionStorage.removeItem(old);
          }
        } catch (ignored) {
          return "";
        }
      }
    }
    return "";
  }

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

  function frameNamed(name) {
    var frames = document.getElementsByTagName("frame");
    for (var i = 0; i < frames.length; ++i)
      if (frames[i].name === name) return frames[i];
    return null;
  }

  function reachable(win) {
    try {
      return !!win && win.location.origin === location.origin && !!win.navigation;
    } catch (error) {
      return false;
    }
  }

  function sameOrigin(url) {
    try {
      return new URL(url).origin === location.origin;
    } catch (error) {
      return false;
    }
  }

  function stateOf(win) {
    try {
      var state = win.history.state;
      return state && state.frameTargets ? state : null;
    } catch (error) {
      return null;
    }
  }

  function entryState() {
    return {frameTargets: current.frames, frameTargetsStep: current.step,
            frameTargetsOwner: current.owner};
  }

  // Writes the current record into the entries that hold it: the frames' entries of its number
  // and the window's own entry, which a reload reads.
  function saveCurrent() {
    var frames = document.getElementsByTagName("frame");
    for (var i = 0; i < frames.length; ++i) {
      var win = frames[i].contentWindow;
      var state = reachable(win) && stateOf(win);
      if (state && state.frameTargetsStep === current.step)
        win.history.replaceState(entryState(), "", win.location.href);
    }
    history.replaceState(entryState(), "");
  }

  // Makes `text` the document of the frame under the address `page.url`, in place of its current
  // document: the javascript: URL keeps the entry and its address. `state` is the state of a new
  // entry of the frame, or null to keep the current entry with its state. Answers false when the
  // frame's document is not this site's.
  function showText(frame, page, text, state) {
    var win = frame.contentWindow;
    if (!reachable(win)) return false;
    try {
      if (state) win.history.pushState(state, "", page.url);
      else win.history.replaceState(win.history.state, "", page.url);
    } catch (error) {
      return false;
    }
    arriving[frame.name] = page;
    win.frameTargetPage = text;
    win.location.href = "javascript:frameTargetPage";
    return true;
  }

  // Loads `page` into the frame as the browser does, in place of its current document, asked for
  // from its referring page: the window's address is that page's while the load starts.
  function loadNatively(frame, page) {
    arriving[frame.name] = page;
    released[page.url] = true;
    var here = location.href;
    var moved = false;
    if (page.referrer && sameOrigin(page.referrer)) {
      history.replaceState(history.state, "", page.referrer);
      moved = true;
    }
    try {
      frame.contentWindow.location.replace(page.url);
    } finally {
      if (moved) history.replaceState(history.state, "", here);
    }
  }

  // Shows a fetched page in a frame, as a new entry of that frame (`push`) or in the current one;
  // `text` is null for a page that the browser loads itself.
  function showPage(frame, source, page, text, push) {
    var name = frame.name;
    sent[name] = (sent[name] || 0) + 1;
    shown[name] = page;
    current.frames = copy(current.frames);
    current.frames[name] = page;
    if (push) {
      current.step = newStep();
      current.owner = name;
    }
    if (text !== null && showText(frame, page, text, push ? entryState() : null)) {
      saveCurrent();
      return;
    }
    if (!push) {
      saveCurrent();
      loadNatively(frame, page);
      return;
    }
    // A new entry that the browser loads: from the source page's own window, so that the server
    // sees the same referring page as it did for the fetch. The entry gets its record once its
    // page has loaded.
    arriving[name] = page;
    stamp[name] = true;
    released[page.url] = true;
    source.frameTargetNext = [page.url, name];
    source.setTimeout("window.open(frameTargetNext[0], frameTargetNext[1])", 0);
    history.replaceState(entryState(), "");
  }

  // Brings the frame back to `page`: from its kept text, else fetched again with its referring
  // page (a form's answer is not sent again). The frame's entry stays as it is.
  function restoreFrame(frame, page) {
    var name = frame.name;
    var now = shown[name];
    if (samePage(now, page)) {
      if (!page.text && now.text) current.frames[name] = page = now;
      shown[name] = page;
      return;
    }
    var mark = sent[name] = (sent[name] || 0) + 1;
    shown[name] = page;
    var text = keptText(page.text);
    if (text !== null && showText(frame, page, text, null)) return;
    if (page.post) return;
    fetchPage(page.url, page.referrer).then(function (answer) {
      if (sent[name] !== mark) return;
      var again = {url: page.url, referrer: page.referrer, text: ""};
      if (answer.text !== null) again.text = keepText(answer.text);
      shown[name] = again;
      if (current.frames[name] === page) {
        current.frames = copy(current.frames);
        current.frames[name] = again;
        saveCurrent();
      }
      if (answer.text === null || !showText(frame, again, answer.text, null)) loadNatively(frame, again);
    }, function () {
      if (sent[name] === mark) loadNatively(frame, page);
    });
  }

  // After going back or forward: the current entry is the one whose frame entry has the highest
  // number (the one its click made), and every frame shows its page of that entry.
  function settle() {
    var newest = null;
    var frames = document.getElementsByTagName("frame");
    for (var i = 0; i < frames.length; ++i) {
      var state = reachable(frames[i].contentWindow) && stateOf(frames[i].contentWindow);
      if (state && (!newest || state.frameTargetsStep > newest.frameTargetsStep)) newest = state;
    }
    if (!newest) return;
    ++traversals;
    current = {step: newest.frameTargetsStep, frames: copy(newest.frameTargets),
               owner: newest.frameTargetsOwner};
    for (var name in current.frames) {
      var frame = frameNamed(name);
      if (frame && reachable(frame.contentWindow)) restoreFrame(frame, current.frames[name]);
    }
    history.replaceState(entryState(), "");
  }

  var settling = false;

  function settleSoon() {
    if (settling) return;
    settling = true;
    setTimeout(function () {
      settling = false;
      settle();
    }, 0);
  }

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

  function onNavigate(frame, win, event) {
    var url = event.destination.url;
    if (released[url]) {
      delete released[url];
      return;
    }
    if (event.hashChange) {
      // A jump within the page: a new entry of the frame, which gets its record once it is made.
      if (event.navigationType === "push") jumping[frame.name] = url;
      return;
    }
    var destination = new URL(url);
    if (!event.cancelable || event.navigationType === "traverse" || event.downloadRequest !== null ||
        event.destination.sameDocument || destination.origin !== location.origin ||
        !/^https?:$/.test(destination.protocol))
      return;
    var name = frame.name;
    var source = win;
    var element = event.sourceElement;
    if (element && element.ownerDocument && element.ownerDocument.defaultView)
      source = element.ownerDocument.defaultView;
    var referrer = withoutFragment(source.location.href);
    var body = null;
    if (event.navigationType === "reload") {
      // Loading a frame's page again asks for it from the page that it was asked for from.
      if (!shown[name] || shown[name].post) return;
      referrer = shown[name].referrer;
    } else if (event.formData) {
      body = formBody(event);
      if (!body) return;
    }
    // A click adds an entry; what a page starts by itself changes the current one, and asks for
    // nothing when its page is shown already (a page shown again from its text starts it again).
    var push = event.navigationType === "push" && refreshTarget(win.document) !== url;
    if (!push && !body) {
      for (var other in shown) {
        if (samePage(shown[other], {url: url, referrer: referrer})) {
          event.preventDefault();
          return;
        }
      }
    }
    var epoch = traversals;
    event.preventDefault();
    fetchPage(url, referrer, body).then(function (answer) {
      if (epoch !== traversals) return;
      var target = answer.response.headers.get("Window-target");
      var page = {url: answer.response.url === withoutFragment(url) ? url : answer.response.url,
                  referrer: referrer, text: ""};
      if (body) page.post = true;
      if (target === "_top" && !body) {
        // A page for the whole window is loaded by the window itself: on going back to it, the
        // browser brings its frames from its history entry.
        source.frameTargetNext = url;
        source.setTimeout("window.open(frameTargetNext, '_top')", 0);
        return;
      }
      var shownIn = (target && target !== "_top" && frameNamed(target)) || frame;
      if (answer.text !== null) page.text = keepText(answer.text);
      showPage(shownIn, source, page, answer.text, push);
    }, function () {
      if (epoch === traversals && !body)
        showPage(frame, source, {url: url, referrer: referrer, text: ""}, null, push);
    });
  }

  // The tree page gives its file-kind icons sizes of their own, 21 to 57 pixels wide and 12
  // or 16 high, and its spacer cells the browser's default type: a tree page shows every icon
  // at the size of the page icons and every row at one height, so that the labels of a level
  // line up.
  var treeIcons = ["ngcacrar", "ngcdwnar", "ngdoc", "ngseldoc"];
  var fileIcons = ["ngqcf", "ngexedll", "ngcpp", "nghpp", "ngh"];

  function iconSelector(names) {
    return names.map(function (name) { return 'img[src$="/' + name + '.gif"]'; }).join(", ");
  }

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

  function watch(frame) {
    var win = frame.contentWindow;
    if (!reachable(win)) return;
    var name = frame.name;
    if (sent[name] === undefined) sent[name] = 0;
    var expected = arriving[name];
    delete arriving[name];
    if (expected && withoutFragment(expected.url) === withoutFragment(win.location.href)) {
      // A page that this script sent: shown from its text, or loaded as a new entry that now
      // gets its record.
      if (stamp[name]) win.history.replaceState(entryState(), "");
      delete stamp[name];
      styleTreePage(win.document);
      showFragment(win);
    } else {
      // A page that the browser loaded itself: the frameset's own, one let go, or one that the
      // browser loaded again for an entry (which brings back the entry's record).
      shown[name] = {url: win.location.href, referrer: win.document.referrer, text: ""};
      var wanted = restoring[name];
      delete restoring[name];
      if (stateOf(win)) {
        settleSoon();
      } else if (wanted) {
        // A reloaded window: only the frame whose click made the entry holds its record, as the
        // frames' other entries stand for earlier entries too.
        if (name === current.owner) win.history.replaceState(entryState(), "");
        restoreFrame(frame, wanted);
      } else {
        current.frames = copy(current.frames);
        current.frames[name] = shown[name];
        win.history.replaceState(entryState(), "");
        saveCurrent();
      }
      if (!win.frameTargetsStopped) styleTreePage(win.document);
    }
    win.navigation.addEventListener("navigate", function (event) { onNavigate(frame, win, event); });
    // Going back or forward within the frame's entries, or a jump within its page.
    win.addEventListener("popstate", function () {
      if (jumping[name] !== win.location.href || !shown[name]) {
        settleSoon();
        return;
      }
      delete jumping[name];
      var page = {url: win.location.href, referrer: shown[name].referrer, text: shown[name].text};
      if (shown[name].post) page.post = true;
      shown[name] = page;
      current = {step: newStep(), frames: copy(current.frames), owner: name};
      current.frames[name] = page;
      win.history.replaceState(entryState(), "");
      history.replaceState(entryState(), "");
    });
  }

  document.addEventListener("load", function (event) {
    if (event.target && event.target.tagName === "FRAME") watch(event.target);
  }, true);
})();
