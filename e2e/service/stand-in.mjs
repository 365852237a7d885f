// A stand-in for the vendor's online service, for the browser runs: the
// routes and bodies the page sends, one cloud backup per account and date,
// refusals as JSON `error` texts. It records every request for the test to
// read, and a route can be told to fail or to stall.
//
//   import { startStandIn } from './service/stand-in.mjs';
//   const service = await startStandIn({ port: 8788 });
//
// or by hand: node e2e/service/stand-in.mjs [port]
import { createHash } from 'node:crypto';
import http from 'node:http';
import { fileURLToPath } from 'node:url';

const kMaxBody = 64 * 1024 * 1024;

function localDate(now = new Date()) {
  const pad = (n) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

function readBody(req) {
  return new Promise((done, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > kMaxBody) {
        reject(new Error('too large'));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => done(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function parseJson(buffer) {
  try {
    const value = JSON.parse(buffer.toString('utf8'));
    return value && typeof value === 'object' ? value : null;
  } catch {
    return null;
  }
}

/**
 * Starts the stand-in on `port` (0 for any free one). `today` gives the date a
 * new upload is filed under.
 */
export async function startStandIn({ port = 8788, host = '127.0.0.1', today = localDate } = {}) {
  /** Per account key: date → { bytes, uploaded }. */
  const accounts = new Map();
  /** Every request as it came: method, path, headers, body (a Buffer), time. */
  const requests = [];
  /** path → { status, error } or 'stall'. */
  const faults = new Map();
  const stalled = new Set();

  const send = (res, status, value) => {
    const body = JSON.stringify(value);
    res.writeHead(status, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
    res.end(body);
  };
  const refuse = (res, status, error) => send(res, status, { error });

  /** The support session and contact `/api/support` answers; a test sets them. */
  let support = { session: null, contact: { whatsapp: '' } };

  const routes = {
    '/api/backup/upload': (req, res, body, key) => {
      if (req.headers['content-type'] !== 'application/octet-stream') return refuse(res, 415, 'A backup is sent as bytes.');
      if (body.length === 0) return refuse(res, 400, 'The backup file is empty.');
      const date = today();
      // One backup per date: a second upload on the same day replaces the first.
      accountOf(key).set(date, { bytes: body, uploaded: new Date().toISOString() });
      send(res, 200, { ok: true, date });
    },
    '/api/backup/list': (req, res, body, key) => {
      const entries = [...accountOf(key).entries()]
        .sort(([a], [b]) => (a < b ? 1 : -1))
        .map(([date, stored]) => ({ date, uploaded: stored.uploaded, size: stored.bytes.length, outlet: '' }));
      send(res, 200, entries);
    },
    '/api/backup/download': (req, res, body, key) => {
      const date = parseJson(body)?.date;
      const stored = typeof date === 'string' ? accountOf(key).get(date) : undefined;
      if (!stored) return refuse(res, 404, 'No cloud backup for that date.');
      res.writeHead(200, { 'content-type': 'application/octet-stream', 'access-control-allow-origin': '*' });
      res.end(stored.bytes);
    },
  };

  // Reports, usage and support carry the account key inside their JSON body.
  const bodyRoutes = {
    '/api/report': (req, res, fields) => {
      if (!Array.isArray(fields.reports)) return refuse(res, 400, 'reports must be a list.');
      send(res, 200, { ok: true });
    },
    '/api/usage': (req, res, fields) => {
      if (typeof fields.days !== 'number' || !fields.snapshot) return refuse(res, 400, 'days and snapshot are needed.');
      send(res, 200, { ok: true });
    },
    '/api/support': (req, res) => send(res, 200, support),
  };

  // Customer feedback: the links put into WhatsApp bills and the ratings customers leave.
  /** Per account key: { links: [{ id, body }], ratings: [FeedbackEntry] }. */
  const feedback = new Map();
  let feedbackIds = 0;
  const feedbackOf = (key) => {
    let account = feedback.get(key);
    if (!account) feedback.set(key, (account = { links: [], ratings: [] }));
    return account;
  };
  const utcStamp = (date = new Date()) => date.toISOString().slice(0, 19).replace('T', ' ');
  Object.assign(bodyRoutes, {
    '/api/feedback/link': (req, res, fields) => {
      if (typeof fields.billNo !== 'string' || !fields.billNo) return refuse(res, 400, 'billNo is needed.');
      if (!Number.isInteger(fields.amount)) return refuse(res, 400, 'amount must be whole rupees.');
      if (!Array.isArray(fields.bill) || typeof fields.rate !== 'boolean') return refuse(res, 400, 'bill and rate are needed.');
      const id = `b${++feedbackIds}`;
      feedbackOf(fields.key.trim()).links.push({ id, body: fields });
      // The real service answers https; so does the stand-in, though it listens on plain http itself.
      send(res, 200, { url: `https://feedback.lumvaro.test/b/${id}` });
    },
    '/api/feedback/list': (req, res, fields) => {
      const since = typeof fields.since === 'string' ? fields.since : '';
      const ratings = feedbackOf(fields.key.trim())
        .ratings.filter((rating) => rating.rated_at > since)
        .sort((a, b) => (a.rated_at < b.rated_at ? 1 : a.rated_at > b.rated_at ? -1 : 0));
      send(res, 200, ratings);
    },
  });

  // The QR menu: one menu per account, at one fixed address per account, so
  // printed table cards stay valid across publications.
  /** Per account key: { menu, online, publications }. */
  const menus = new Map();
  const menuAddressOf = (key) => `https://menu.example/m/${createHash('sha256').update(key).digest('hex').slice(0, 12)}`;
  Object.assign(bodyRoutes, {
    '/api/menu/publish': (req, res, fields) => {
      const menu = fields.menu;
      if (!menu || typeof menu !== 'object' || !menu.info || !Array.isArray(menu.categories)) {
        return refuse(res, 400, 'menu must hold info and categories.');
      }
      const before = menus.get(fields.key);
      menus.set(fields.key, { menu, online: true, publications: (before?.publications ?? 0) + 1 });
      send(res, 200, { url: menuAddressOf(fields.key) });
    },
    '/api/menu/unpublish': (req, res, fields) => {
      const stored = menus.get(fields.key);
      if (stored) stored.online = false;
      send(res, 200, { ok: true });
    },
  });

  function accountOf(key) {
    let account = accounts.get(key);
    if (!account) accounts.set(key, (account = new Map()));
    return account;
  }

  const server = http.createServer(async (req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    // The page's requests come from its own origin: the browser asks first.
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        'access-control-allow-origin': '*',
        'access-control-allow-methods': 'POST',
        'access-control-allow-headers': 'content-type, x-lumvaro-key, x-app-version',
        'access-control-max-age': '600',
      });
      res.end();
      return;
    }
    let body;
    try {
      body = await readBody(req);
    } catch {
      return;
    }
    requests.push({ method: req.method, path, headers: { ...req.headers }, body, at: Date.now() });
    if (stalled.has(path)) {
      // Held open without an answer; closing the stand-in ends it.
      return;
    }
    const fault = faults.get(path);
    if (fault) return refuse(res, fault.status, fault.error);
    if (req.method !== 'POST') return refuse(res, 405, 'Use POST.');
    const bodyRoute = bodyRoutes[path];
    if (bodyRoute) {
      const fields = parseJson(body);
      if (!fields || typeof fields !== 'object') return refuse(res, 400, 'A JSON object is expected.');
      if (typeof fields.key !== 'string' || !fields.key.trim()) return refuse(res, 401, 'Account key missing.');
      return bodyRoute(req, res, fields);
    }
    const route = routes[path];
    if (!route) return refuse(res, 404, 'Unknown route.');
    const key = String(req.headers['x-lumvaro-key'] ?? '').trim();
    if (!key) return refuse(res, 401, 'Account key missing.');
    route(req, res, body, key);
  });
  await new Promise((done, reject) => {
    server.once('error', reject);
    server.listen(port, host, done);
  });

  return {
    port: server.address().port,
    requests,
    /** Requests to one path, in order. */
    requestsTo: (path) => requests.filter((request) => request.path === path),
    /** The dates stored for an account key, newest first. */
    backupsOf: (key) => [...accountOf(key).keys()].sort().reverse(),
    /** The account's published menu: { menu, online, publications }, or null before any. */
    menuOf: (key) => menus.get(key) ?? null,
    /** The fixed public address of an account's menu. */
    menuAddressOf,
    /** What `/api/support` answers from now on. */
    setSupport: (answer) => {
      support = answer;
    },
    /** The JSON bodies posted to one path, in order. */
    bodiesOf: (path) => requests.filter((request) => request.path === path).map((request) => parseJson(request.body)),
    /** Refuses `path` with `status` and `error` until `heal`. */
    fail: (path, status = 500, error = 'Service unavailable.') => faults.set(path, { status, error }),
    /** Answers nothing on `path` until `heal`. */
    stall: (path) => stalled.add(path),
    heal: (path) => {
      faults.delete(path);
      stalled.delete(path);
    },
    /** Files a customer's rating for an account, as the bill page would; `rated_at` defaults to now (UTC). */
    addRating: (key, { bill_no, rating, comment = '', phone = '', amount = 0, rated_at = utcStamp() }) => {
      const entry = { id: `r${++feedbackIds}`, rated_at, bill_no, rating, comment, phone, amount };
      feedbackOf(key).ratings.push(entry);
      return entry;
    },
    close: () => {
      server.closeAllConnections();
      return new Promise((done) => server.close(done));
    },
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const service = await startStandIn({ port: Number(process.argv[2] ?? 8788) });
  console.log(`stand-in online service on http://localhost:${service.port}`);
}
