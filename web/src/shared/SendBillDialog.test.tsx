// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeOrder, makeOrderLine } from './fixtures';
import { SendBillDialog } from './SendBillDialog';
import { domRoot, jsonResponse, kProviderReads, settle, stubCommands, type CommandArgs } from './testing';
import { button, field, isOff } from './testQueries';

// The canvas is the browser's: here the picture is a few fixed bytes.
vi.mock('./print/raster', () => ({ drawBillImage: async () => new Uint8Array([137, 80, 78, 71]) }));

const dom = domRoot();
let calls: Array<[string, CommandArgs | string]>;
let settings: Record<string, string>;
let saveFails: boolean;
let done: number;

const order = makeOrder({ id: 7, billNo: 'LM-0007', status: 'paid', customerPhone: '', total: 21000, items: [makeOrderLine({ qty: 2 })] });

afterEach(() => {
  vi.restoreAllMocks();
});

beforeEach(() => {
  calls = [];
  done = 0;
  saveFails = false;
  settings = { restaurant_name: 'Hotel Sai' };
  stubCommands((command, args) => {
    calls.push([command, args]);
    if (command === 'get_settings') return settings;
    if (command === 'save_bill_image') return saveFails ? jsonResponse('Could not save the bill picture: disk full', 400) : '/home/c/Documents/Lumvaro Bills/Hotel-Sai-Bill-LM-0007.png';
    return null;
  });
});

async function show(phone = '') {
  await dom.render(<SendBillDialog order={order} phone={phone} onDone={() => done++} />);
  await settle();
}

const doc = () => dom.container.ownerDocument;
const input = () => field("Customer's WhatsApp number");
const toasts = () => [...doc().querySelectorAll('.toast')].map((el) => el.textContent);
const commands = () => calls.map(([c]) => c).filter((c) => !kProviderReads.includes(c));

describe('SendBillDialog', () => {
  it('sends the bill as text to the number typed', async () => {
    await show('98765 43210');
    expect(input().value).toBe('98765 43210');
    expect(doc().body.textContent).toContain('WhatsApp opens with the bill typed in — press Send there.');
    await act(async () => button('Send').click());
    await settle();
    expect(commands()).toEqual(['plugin:opener|open_url']);
    expect(done).toBe(1);
  });

  it('with the picture on, saves it, opens the chat, shows the folder and says how to attach it', async () => {
    settings = { restaurant_name: 'Hotel Sai', whatsapp_image: '1' };
    await show('98765 43210');
    expect(doc().body.textContent).toContain('a picture of the bill copied — press Ctrl+V in the chat');
    await act(async () => button('Send').click());
    await settle();
    expect(commands()).toEqual(['save_bill_image', 'plugin:opener|open_url', 'plugin:opener|reveal_item_in_dir']);
    expect(calls.find(([c]) => c === 'plugin:opener|reveal_item_in_dir')![1]).toEqual({ paths: ['/home/c/Documents/Lumvaro Bills/Hotel-Sai-Bill-LM-0007.png'] });
    // No clipboard for pictures here: the cashier drags the saved file.
    expect(toasts()).toContain('Attach the bill image: drag it from the folder into the WhatsApp chat, then Send');
    expect(done).toBe(1);
  });

  it('a picture that cannot be saved stops the sending and keeps the dialog open', async () => {
    settings = { whatsapp_image: '1' };
    saveFails = true;
    await show('98765 43210');
    await act(async () => button('Send').click());
    await settle();
    expect(commands()).toEqual(['save_bill_image']);
    expect(toasts()).toContain('Could not save the bill picture: disk full');
    expect(done).toBe(0);
    expect(button('Send').disabled).toBe(false);
  });

  describe('with the online bill and ratings', () => {
    const online = { restaurant_name: 'Hotel Sai', account_key: 'acct-1', service_url: 'https://svc.example.in' };
    let serviceAnswer: () => Response;
    let serviceCalls: string[];
    beforeEach(() => {
      serviceCalls = [];
      const program = fetch;
      vi.stubGlobal(
        'fetch',
        vi.fn(async (url: string, init: RequestInit) => {
          if (url.startsWith('/ipc/')) return program(url, init);
          serviceCalls.push(url);
          return serviceAnswer();
        }),
      );
    });
    const opened = () => new URL(String((calls.find(([c]) => c === 'plugin:opener|open_url')![1] as CommandArgs).url));

    it('says the message holds the online bill and asks for a rating, and sends the link', async () => {
      settings = online;
      serviceAnswer = () => jsonResponse({ url: 'https://svc.example.in/b/7' });
      await show('98765 43210');
      expect(doc().body.textContent).toContain(
        'WhatsApp opens with the bill typed in — press Send there. It has a link to the bill online, as printed. The message asks the customer to rate their meal.',
      );
      await act(async () => button('Send').click());
      await settle();
      expect(serviceCalls).toEqual(['https://svc.example.in/api/feedback/link']);
      expect(opened().searchParams.get('text')).toContain('https://svc.example.in/b/7');
      expect(toasts()).toEqual([]);
      expect(done).toBe(1);
    });

    it.each([
      ['offline', null, 'No internet: the bill went as text, without the online bill link'],
      ['refused', () => jsonResponse({ error: 'Account suspended.' }, 403), "Couldn't make the online bill link (Account suspended.) — the bill went as text"],
      ['not https', () => jsonResponse({ url: 'http://svc.example.in/b/7' }), "Couldn't make the online bill link (The online service sent a link that is not secure.) — the bill went as text"],
    ])('%s: the bill goes as text and the toast says why', async (_, answer, toast) => {
      settings = online;
      if (answer) serviceAnswer = answer;
      else vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
      await show('98765 43210');
      await act(async () => button('Send').click());
      await settle();
      expect(opened().searchParams.get('text')).toContain('*Total: ');
      expect(toasts()).toEqual([toast]);
      expect(done).toBe(1);
    });
  });

  it.each([
    ['no number', '', "Type the customer's WhatsApp number."],
    ['five digits', '98765', 'A WhatsApp number has 10 digits, or 11 to 15 with the country code.'],
  ])('with %s Send is held and says why, and pressing it opens nothing', async (_, phone, why) => {
    await show(phone);
    const send = button('Send', doc().body, { description: why });
    expect(isOff(send)).toBe(true);
    await act(async () => send.click());
    await settle();
    expect(commands()).toEqual([]);
    expect(done).toBe(0);
  });

  it('Skip ends the dialog without opening anything', async () => {
    await show();
    await act(async () => button('Skip Esc').click());
    expect(done).toBe(1);
    expect(commands()).toEqual([]);
  });
});
