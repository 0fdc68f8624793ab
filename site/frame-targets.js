// Gives the server's "Window-target" header line its effect inside this frameset.
// The documentation server addresses each response to a frame ("nav", "content", "banner" or
// "_top") with that header line, which browsers of today ignore. This script watches the
// navigations of the frames of the page. A plain GET navigation is stopped and its address
// fetched once, with the same referring page; the page is then shown in the frame that the
// line names (or where it was going when there is none) as a new entry of the session history
// under its own address. So every click asks the server once for each page, but for a page
// that the line gives the whole window: the browser loads that one itself.
//
// A page shown so shares its document's history with the entries before it, so going back or
// forward to such an entry changes only the address: the browser then loads the page of that
// address in place, with the referring page it had.
(function () {
  // Addresses whose next navigation in a window goes ahead as the browser would do it: an
  // answer that is not shown from its fetched text, and a page loaded again in place.
  var released = {};
  // The referring page of each address shown by this script, for loading it again.
  var referrers = {};

  function withoutFragment(url) {
    var at = url.indexOf("#");
    return at < 0 ? url : url.slice(0, at);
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

  function fetchPage(url, referrer) {
    return fetch(url, {referrer: referrer, credentials: "same-origin"}).then(function (response) {
      return response.arrayBuffer().then(function (buffer) {
        return {response: response, text: pageText(response, new Uint8Array(buffer))};
      });
    });
  }

  // Makes `text` the document of the window's current history entry; the javascript: URL
  // keeps the entry's address.
  function replaceDocument(win, text) {
    win.frameTargetPage = text;
    win.location.href = "javascript:frameTargetPage";
  }

  // Shows a fetched page in `win` under the address `url`, in a new history entry or, for a
  // navigation that replaces its entry, in the current one.
  function showPage(win, url, referrer, text, replace) {
    referrers[withoutFragment(url)] = referrer;
    var state = {frameTargetReferrer: referrer};
    if (replace) win.history.replaceState(state, "", url);
    else win.history.pushState(state, "", url);
    replaceDocument(win, text);
  }

  // Loads `url` into `win` in place of its current entry's document, as asked for from the
  // page `referrer` (none when empty): the entry's address is that page's for the moment.
  function reloadFrom(win, url, referrer) {
    released[url] = true;
    if (referrer) {
      win.history.replaceState(win.history.state, "", referrer);
    } else {
      var policy = win.document.createElement("meta");
      policy.name = "referrer";
      policy.content = "no-referrer";
      (win.document.head || win.document.documentElement).appendChild(policy);
    }
    // Started from the window's own page, which the server then sees as the referring page.
    win.frameTargetNext = url;
    win.setTimeout("location.replace(frameTargetNext)", 0);
  }

  function openNatively(source, url, name) {
    if (name !== "_top") released[url] = true;
    // Started from the source page's own window, so that the server sees the same referring
    // page as it did for the fetch.
    source.frameTargetNext = [url, name];
    source.setTimeout("window.open(frameTargetNext[0], frameTargetNext[1])", 0);
  }

  // The window that the line `target` names, seen from the frame `frame`.
  function targetWindow(frame, target) {
    if (target === "_top") return {name: "_top", win: window.top};
    if (target && window.frames[target]) return {name: target, win: window.frames[target]};
    return {name: frame.name, win: frame.contentWindow};
  }

  function onNavigate(frame, win, event) {
    var url = event.destination.url;
    if (released[url]) {
      delete released[url];
      return;
    }
    var destination = new URL(url);
    if (event.navigationType === "traverse") {
      // Back or forward within the shared history of shown pages: once the address has
      // changed, the browser loads the page of that address in place of the entry's document,
      // with the referring page it had.
      if (event.destination.sameDocument && withoutFragment(url) !== win.frameTargetShown) {
        var state = event.destination.getState();
        var referrer = state && state.frameTargetReferrer !== undefined
                           ? state.frameTargetReferrer : referrers[withoutFragment(url)];
        win.navigation.addEventListener("navigatesuccess", function () {
          reloadFrom(win, url, referrer || "");
        }, {once: true});
      }
      return;
    }
    if (!event.cancelable || event.destination.sameDocument || event.hashChange ||
        event.formData || event.downloadRequest !== null || event.navigationType === "reload" ||
        destination.origin !== location.origin || !/^https?:$/.test(destination.protocol))
      return;
    var source = win;
    var element = event.sourceElement;
    if (element && element.ownerDocument && element.ownerDocument.defaultView)
      source = element.ownerDocument.defaultView;
    var referrer = withoutFragment(source.location.href);
    var replace = event.navigationType === "replace";
    event.preventDefault();
    fetchPage(url, referrer).then(function (answer) {
      var target = targetWindow(frame, answer.response.headers.get("Window-target"));
      // A page for the whole window is loaded by the browser itself: on going back to it, the
      // browser brings its frames from its history entry, which a page shown from its text
      // would leave to the frames of the page after it.
      if (answer.text === null || target.name === "_top")
        openNatively(source, url, target.name);
      else
        showPage(target.win, answer.response.url === withoutFragment(url) ? url : answer.response.url,
                 referrer, answer.text, replace);
    }, function () {
      openNatively(source, url, frame.name);
    });
  }

  // Prepares a window of this page for going back to its entries: the page that the browser
  // loaded itself keeps its referring page in its entry, for loading it again.
  function remember(win) {
    win.frameTargetShown = withoutFragment(win.location.href);
    if (!win.history.state || win.history.state.frameTargetReferrer === undefined) {
      var known = referrers[win.frameTargetShown];
      var referrer = known !== undefined ? known : win.document.referrer;
      win.history.replaceState({frameTargetReferrer: referrer}, "");
    }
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

  function watch(frame) {
    var win = frame.contentWindow;
    try {
      if (!win || !win.navigation || win.location.origin !== location.origin) return;
    } catch (error) {
      return;
    }
    styleTreePage(win.document);
    remember(win);
    win.navigation.addEventListener("navigate", function (event) { onNavigate(frame, win, event); });
  }

  document.addEventListener("load", function (event) {
    if (event.target && event.target.tagName === "FRAME") watch(event.target);
  }, true);
})();
