// What the waiter app and the kitchen display share: translation, local
// time, the stored settings, the one request function, the newest-answer
// guard and the element helper. Names, notes and messages come from other
// phones and customers, so the pages build their DOM from nodes and text,
// never from markup. Both pages inline this file; node's test runner loads it
// on its own.
(function (root, build) {
  const api = build();
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.PageCommon = api;
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  // ---- language ----

  function isMarathi(stored, counterLanguage) {
    return (stored || counterLanguage || 'en') === 'mr';
  }

  // Whole-text lookup, then the {placeholders}; a placeholder without a value
  // stays as written.
  function translate(dict, marathi, text, vars) {
    let out = marathi && dict && Object.prototype.hasOwnProperty.call(dict, text) ? dict[text] : text;
    if (vars) {
      out = out.replace(/\{(\w+)\}/g, (whole, name) =>
        Object.prototype.hasOwnProperty.call(vars, name) ? String(vars[name]) : whole);
    }
    return out;
  }

  // A translated text cut at its {placeholders}: plain strings and
  // { slot: name } in reading order, so a page can put a node (a bold word)
  // where the sentence has its placeholder, wherever the language puts it.
  function slots(text) {
    const out = [];
    let last = 0;
    for (const m of text.matchAll(/\{(\w+)\}/g)) {
      if (m.index > last) out.push(text.slice(last, m.index));
      out.push({ slot: m[1] });
      last = m.index + m[0].length;
    }
    if (last < text.length) out.push(text.slice(last));
    return out;
  }

  // A sentence of the counter's: whole-text lookup, else the first of
  // `patterns` (its sentences that name a dish, written with {placeholders})
  // that the whole sentence fits, translated with the names it holds kept as
  // the counter sent them.
  function translateReply(dict, marathi, text, patterns) {
    if (!marathi || Object.prototype.hasOwnProperty.call(dict, text)) return translate(dict, marathi, text);
    for (const pattern of patterns) {
      const names = [];
      const source = slots(pattern).map((part) => {
        if (typeof part === 'string') return part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
        names.push(part.slot);
        return '([\\s\\S]+)';
      }).join('');
      const m = new RegExp('^' + source + '$').exec(text);
      if (!m) continue;
      const vars = {};
      names.forEach((name, i) => { vars[name] = m[i + 1]; });
      return translate(dict, marathi, pattern, vars);
    }
    return text;
  }

  // ---- time ----

  // "YYYY-MM-DD HH:MM:SS" as local time.
  function parseLocal(text) {
    const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2}))?/.exec(text || '');
    if (!m) return null;
    return new Date(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +(m[6] || 0));
  }

  function minutesSince(text, now) {
    const start = parseLocal(text);
    if (!start) return 0;
    return Math.max(0, Math.floor((now.getTime() - start.getTime()) / 60000));
  }

  // ---- answers ----

  // Loads that may overlap (a poll and a tap, two polls on a slow network):
  // each call takes a ticket, and only the newest ticket's answer is applied,
  // so an older answer arriving last never overwrites a newer one.
  function newestOnly() {
    let last = 0;
    return {
      take() { return ++last; },
      isNewest(ticket) { return ticket === last; },
    };
  }

  // ---- the address ----

  // The page's address without the admission code that the counter's link
  // carried, or null when it carries none: the cookie the page came with
  // holds the code now, and the address bar, the history and a bookmark
  // must not keep it. Other parameters and the fragment stay.
  function withoutAdmission(href) {
    const url = new URL(href);
    if (!url.searchParams.has('admit')) return null;
    url.searchParams.delete('admit');
    return url.pathname + url.search + url.hash;
  }

  // ---- the browser side ----

  // Takes the admission code out of the address bar and the page's history
  // entry, in place.
  function forgetAdmission() {
    const clean = withoutAdmission(location.href);
    if (clean !== null) history.replaceState(history.state, '', clean);
  }

  const store = {
    get(k) { try { return localStorage.getItem(k); } catch (e) { return null; } },
    set(k, v) { try { localStorage.setItem(k, v); } catch (e) { /* storage refused */ } },
    remove(k) { try { localStorage.removeItem(k); } catch (e) { /* storage refused */ } },
  };

  // A request with the staff PIN. Fails with Error('offline') when the
  // counter cannot be reached, Error('Wrong PIN') on a refused PIN, and the
  // counter's sentence (with `status`) on any other refusal. Every request
  // gives up after `REQUEST_MS`, as one that never answers is offline too.
  const REQUEST_MS = 15000;
  async function request(method, path, pin, body) {
    let res;
    const abort = typeof AbortController === 'function' ? new AbortController() : null;
    const timer = abort ? setTimeout(() => abort.abort(), REQUEST_MS) : null;
    try {
      res = await fetch(path, {
        method: method, cache: 'no-store',
        headers: { 'x-pin': pin, 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: abort ? abort.signal : undefined,
      });
    } catch (e) {
      throw new Error('offline');
    } finally {
      clearTimeout(timer);
    }
    if (res.status === 401) throw new Error('Wrong PIN');
    if (res.status < 200 || res.status > 299) {
      const error = new Error(await res.text());
      error.status = res.status;
      throw error;
    }
    return res.json();
  }

  // el('button', { class: 'chip', dataset: { cat: 3 }, onclick: f }, 'text', node, ...)
  // Children are nodes or text (null, undefined and false are skipped);
  // text always becomes a text node.
  function el(tag, props) {
    const node = document.createElement(tag);
    if (props) {
      for (const key of Object.keys(props)) {
        const value = props[key];
        if (value === null || value === undefined || value === false) continue;
        if (key === 'class') node.className = value;
        else if (key === 'dataset') Object.keys(value).forEach((k) => { node.dataset[k] = String(value[k]); });
        else if (key === 'style') node.style.cssText = value;
        else if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
        else if (key in node && typeof value !== 'string') node[key] = value;
        else node.setAttribute(key, value === true ? '' : String(value));
      }
    }
    for (let i = 2; i < arguments.length; i++) append(node, arguments[i]);
    return node;
  }

  function append(node, child) {
    if (child === null || child === undefined || child === false) return;
    if (Array.isArray(child)) child.forEach((c) => append(node, c));
    else node.appendChild(typeof child === 'object' ? child : document.createTextNode(String(child)));
  }

  // Empties a node and fills it with the given children.
  function fill(node) {
    node.replaceChildren();
    for (let i = 1; i < arguments.length; i++) append(node, arguments[i]);
    return node;
  }

  return {
    isMarathi, translate, slots, translateReply, parseLocal, minutesSince, newestOnly, withoutAdmission, forgetAdmission,
    store, REQUEST_MS, request, el, fill,
  };
});
