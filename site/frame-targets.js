// Gives the server's "Window-target" header line its effect inside this frameset.
// The documentation server addresses each response to a frame ("nav", "content", "banner" or
// "_top") with that header line, which browsers of today ignore. This script watches the
// navigations of the frames of the page: for a plain GET navigation it first fetches the
// response (with the same referring page), reads the header line, and then lets the navigation
// go to the frame that the line names, or where it was going when there is none.
(function () {
  var released = {};

  function watch(frame) {
    var win = frame.contentWindow;
    try {
      if (!win || !win.navigation || win.location.origin !== location.origin) return;
    } catch (error) {
      return;
    }
    win.navigation.addEventListener("navigate", function (event) {
      var url = event.destination.url;
      if (released[url]) {
        delete released[url];
        return;
      }
      if (!event.cancelable || event.hashChange || event.formData || event.downloadRequest !== null ||
          event.navigationType === "reload" || new URL(url).origin !== location.origin) return;
      var source = win;
      var element = event.sourceElement;
      if (element && element.ownerDocument && element.ownerDocument.defaultView)
        source = element.ownerDocument.defaultView;
      event.preventDefault();
      fetch(url, {referrer: source.location.href, credentials: "same-origin"})
        .then(function (response) { return response.headers.get("Window-target"); },
              function () { return null; })
        .then(function (target) {
          var name = frame.name;
          if (target === "_top") name = "_top";
          else if (target && window.frames[target]) name = target;
          if (name !== "_top") released[url] = true;
          // Started from the source page's own window, so that the server sees the same
          // referring page as it did for the fetch.
          source.frameTargetNext = [url, name];
          source.setTimeout("window.open(frameTargetNext[0], frameTargetNext[1])", 0);
        });
    });
  }

  document.addEventListener("load", function (event) {
    if (event.target && event.target.tagName === "FRAME") watch(event.target);
  }, true);
})();
