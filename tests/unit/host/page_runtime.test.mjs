// The page runtime script, run in a bare context with a fake window: checks
// the bridge object and which clicks the outside-link watcher takes over.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const source = readFileSync(process.env.QUAVEL_PAGE_RUNTIME, 'utf8');

function loadRuntime({ answer, timers = setTimeout } = {}) {
  const posted = [];
  const listeners = {};
  const window = {
    location: { href: 'quavel://localhost/index.html#/' },
    addEventListener(type, fn) { (listeners[type] ||= []).push(fn); },
    webkit: {
      messageHandlers: {
        quavel: {
          postMessage(text) {
            posted.push(JSON.parse(text));
            return Promise.resolve(answer ?? JSON.stringify({ ok: true, value: null }));
          },
        },
      },
    },
  };
  vm.runInNewContext(source, { window, URL, JSON, Promise, Object, String, Error, setTimeout: timers });
  const click = (event) => {
    const e = { defaultPrevented: false, button: 0, metaKey: false, altKey: false, ctrlKey: false, shiftKey: false, ...event };
    e.preventDefault = () => { e.defaultPrevented = true; };
    for (const fn of listeners.click || []) fn(e);
    return e;
  };
  return { window, posted, click };
}

function link(href, target = '') {
  const a = { nodeType: 1, tagName: 'A', target, href, getAttribute: (n) => (n === 'href' ? href : null) };
  const span = { nodeType: 1, tagName: 'SPAN', parentNode: a, getAttribute: () => null };
  return { a, span };
}

const cases = [
  { name: 'target _blank https is taken over', href: 'https://example.com/', target: '_blank', event: {}, taken: true },
  { name: 'the same click with Alt is left to the page', href: 'https://example.com/', target: '_blank', event: { altKey: true }, taken: false },
  { name: 'with Meta it is left alone', href: 'https://example.com/', target: '_blank', event: { metaKey: true }, taken: false },
  { name: 'an ftp link is left alone', href: 'ftp://example.com/file', target: '_blank', event: {}, taken: false },
  { name: 'Ctrl-click on a plain link is taken over', href: 'https://example.com/', target: '', event: { ctrlKey: true }, taken: true },
  { name: 'Shift-click on a plain link is taken over', href: 'http://example.com/', target: '', event: { shiftKey: true }, taken: true },
  { name: 'a plain click on a plain link is left alone', href: 'https://example.com/', target: '', event: {}, taken: false },
  { name: 'mailto with _blank is taken over', href: 'mailto:help@quavel.app', target: '_blank', event: {}, taken: true },
  { name: 'tel with _blank is taken over', href: 'tel:+15551234', target: '_blank', event: {}, taken: true },
  { name: 'middle button is left alone', href: 'https://example.com/', target: '_blank', event: { button: 1 }, taken: false },
  { name: 'a click the page already handled is left alone', href: 'https://example.com/', target: '_blank', event: { defaultPrevented: true }, taken: false },
  { name: 'javascript: links are never taken over', href: 'javascript:alert(1)', target: '_blank', event: {}, taken: false },
];

for (const c of cases) {
  test(`click watcher: ${c.name}`, async () => {
    const { posted, click } = loadRuntime();
    const { span } = link(c.href, c.target);
    const e = click({ target: span, ...c.event });
    await Promise.resolve();
    const calls = posted.filter((p) => p.name === 'host.openUrl');
    if (c.taken) {
      assert.equal(e.defaultPrevented, true);
      assert.equal(calls.length, 1);
      assert.equal(calls[0].args.url, new URL(c.href).href);
    } else {
      assert.equal(calls.length, 0);
      if (!c.event.defaultPrevented) assert.equal(e.defaultPrevented, false);
    }
  });
}

test('click watcher ignores clicks outside links', () => {
  const { posted, click } = loadRuntime();
  click({ target: { nodeType: 1, tagName: 'DIV', getAttribute: () => null } });
  assert.equal(posted.length, 0);
});

test('call resolves with the value of an ok answer', async () => {
  const { window, posted } = loadRuntime({ answer: JSON.stringify({ ok: true, value: { version: '1.0.4' } }) });
  const value = await window.quavel.call('host.info');
  assert.deepEqual(value, { version: '1.0.4' });
  assert.deepEqual(posted[0], { name: 'host.info', args: {} });
});

test('call rejects with an Error carrying the kind and message', async () => {
  const answer = JSON.stringify({ ok: false, error: { name: 'FilePickerCancelledError', message: 'File selection cancelled' } });
  const { window } = loadRuntime({ answer });
  await assert.rejects(window.quavel.call('storage.connect'), (err) => {
    assert.equal(err.name, 'FilePickerCancelledError');
    assert.equal(err.message, 'File selection cancelled');
    return true;
  });
});

test('events reach every listener, even after one throws, and can be removed', () => {
  const deferred = [];
  const { window } = loadRuntime({ timers: (fn) => deferred.push(fn) });
  const seen = [];
  window.quavel.on('auth:changed', () => { throw new Error('boom'); });
  const off = window.quavel.on('auth:changed', (p) => seen.push(p));
  window.__quavelDispatch('auth:changed', JSON.stringify({ isAuthenticated: true }));
  assert.deepEqual(seen, [{ isAuthenticated: true }]);
  // The listener's error is reported later, not swallowed.
  assert.equal(deferred.length, 1);
  assert.throws(deferred[0], /boom/);
  off();
  window.__quavelDispatch('auth:changed', JSON.stringify({ isAuthenticated: false }));
  assert.equal(seen.length, 1);
});

test('the bridge object cannot be replaced by the page', () => {
  const { window } = loadRuntime();
  const original = window.quavel;
  assert.throws(() => { 'use strict'; Object.defineProperty(window, 'quavel', { value: {} }); });
  assert.equal(window.quavel, original);
});
