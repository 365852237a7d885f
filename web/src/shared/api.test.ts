import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { readFileSync } from 'node:fs';
import { api } from './api';

interface Sent {
  command: string;
  body: unknown;
  headers: Record<string, string>;
}

let sent: Sent[] = [];

beforeEach(() => {
  sent = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const body = init.body instanceof Uint8Array ? init.body : new Uint8Array();
    const headers = init.headers as Record<string, string>;
    const text = new TextDecoder().decode(body);
    sent.push({
      command: decodeURIComponent(url.replace('/ipc/', '')),
      body: headers['content-type'] === 'application/json' ? JSON.parse(text) : text,
      headers,
    });
    return new Response('null', { status: 200, headers: { 'content-type': 'application/json' } });
  });
});

afterEach(() => vi.unstubAllGlobals());

const snake = (name: string) => name.replace(/[A-Z]/g, (c) => '_' + c.toLowerCase());

/** The commands the page's wrappers send, in table order. */
async function wrappedCommands(): Promise<string[]> {
  const names = Object.keys(api);
  for (const name of names) {
    const wrapper = (api as Record<string, (...args: unknown[]) => Promise<unknown>>)[name];
    await wrapper(...Array.from({ length: wrapper.length }, () => 1));
  }
  const commands = sent.map((s) => s.command);
  expect(commands).toEqual(names.map(snake));
  return commands;
}

describe('command table', () => {
  it('names each wrapper after its command', async () => {
    await wrappedCommands();
  });

  // The build writes the program's command names; scripts/test names the file.
  it("wraps exactly the program's commands", async (context) => {
    const file = process.env.LUMVARO_COMMAND_NAMES;
    if (!file) return context.skip('LUMVARO_COMMAND_NAMES is not set: build the program, or run scripts/test');
    const program: unknown = JSON.parse(readFileSync(file, 'utf8'));
    expect(Array.isArray(program)).toBe(true);
    expect((await wrappedCommands()).sort()).toEqual([...(program as string[])].sort());
  });

  it.each([
    ['settleOrder', () => api.settleOrder(5, []), { orderId: 5, payments: [], kind: 'paid', ncReason: '', approval: null }],
    ['printRaw', () => api.printRaw('Bill', [], true, false), { printer: 'Bill', lines: [], cut: true, openDrawer: false, checkStatus: true }],
    ['logAudit', () => api.logAudit('discount'), { action: 'discount', orderId: null, amount: 0, detail: '', userId: null, approvedBy: null }],
    ['crudList', () => api.crudList('printers'), { table: 'printers', from: null, to: null }],
    ['saveUser without a PIN still sends the key', () => api.saveUser({ name: 'A' }, null, 1), { user: { name: 'A' }, pin: null, editorId: 1 }],
    [
      'letInDevices sends the PIN typed in the approval box',
      () => api.letInDevices('staff', 7, { userId: 1, approverPin: '4321' }),
      { holder: 'staff', staffId: 7, approval: { userId: 1, approverPin: '4321' } },
    ],
    ['no arguments is an empty object', () => api.getSettings(), {}],
  ])('%s sends exactly its keys', async (_, call, want) => {
    await call();
    expect(sent[0].body).toEqual(want);
  });

  it('sends the bill image as raw bytes with its file name header', async () => {
    await api.saveBillImage(new Uint8Array([137, 80, 78, 71]), 'bill-12.png');
    expect(sent[0].command).toBe('save_bill_image');
    expect(sent[0].headers['content-type']).toBe('application/octet-stream');
    expect(sent[0].headers['x-file-name']).toBe('bill-12.png');
  });

  it('sends a cloud backup back as raw bytes', async () => {
    await api.cloudRestore(new TextEncoder().encode('LVCB1'));
    expect(sent[0]).toMatchObject({ command: 'cloud_restore', body: 'LVCB1' });
    expect(sent[0].headers['content-type']).toBe('application/octet-stream');
  });
});
