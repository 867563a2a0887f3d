// Runs in the page before the page's own scripts: the bridge object
// `window.quavel` and the watcher that sends outside links to the system's
// browser. Kept free of page globals other than `window` so it can be tested
// on its own.
(function (window) {
  'use strict';
  if (window.quavel) return;

  var pending = Object.create(null);
  var listeners = Object.create(null);
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quavel;

  function toError(error) {
    var e = new Error((error && error.message) || 'Something went wrong');
    e.name = (error && error.name) || 'Error';
    return e;
  }

  function call(name, args) {
    if (!channel) return Promise.reject(toError({ name: 'BridgeUnavailableError', message: 'The desktop bridge is not available' }));
    var message = JSON.stringify({ name: String(name), args: args === undefined ? {} : args });
    return channel.postMessage(message).then(function (answer) {
      var envelope = typeof answer === 'string' ? JSON.parse(answer) : answer;
      if (envelope && envelope.ok) return envelope.value;
      throw toError(envelope && envelope.error);
    });
  }

  function on(event, handler) {
    var list = listeners[event] || (listeners[event] = []);
    list.push(handler);
    return function () {
      var i = list.indexOf(handler);
      if (i >= 0) list.splice(i, 1);
    };
  }

  // The host delivers events as (name, JSON text); a throwing handler must not
  // keep the others from running.
  function dispatch(event, json) {
    var payload = json === undefined || json === '' ? null : JSON.parse(json);
    (listeners[event] || []).slice().forEach(function (handler) {
      try {
        handler(payload);
      } catch (err) {
        setTimeout(function () { throw err; });
      }
    });
  }

  var allowedSchemes = ['http:', 'https:', 'mailto:', 'tel:'];

  function linkOf(target) {
    for (var node = target; node; node = node.parentNode) {
      if (node.nodeType === 1 && String(node.tagName).toUpperCase() === 'A' && node.getAttribute('href')) return node;
    }
    return null;
  }

  // Which clicks the host opens in the system's browser instead of the page.
  function linkToTakeOver(event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return null;
    var link = linkOf(event.target);
    if (!link) return null;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return null;
    var url;
    try {
      url = new URL(link.href, window.location.href);
    } catch (err) {
      return null;
    }
    return allowedSchemes.indexOf(url.protocol) >= 0 ? url.href : null;
  }

  window.addEventListener('click', function (event) {
    var url = linkToTakeOver(event);
    if (!url) return;
    event.preventDefault();
    call('host.openUrl', { url: url }).catch(function () {});
  });

  Object.defineProperty(window, 'quavel', {
    value: Object.freeze({ call: call, on: on }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
  Object.defineProperty(window, '__quavelDispatch', { value: dispatch, enumerable: false });
})(window);
