// @vitest-environment jsdom
import { queryByRole } from '@testing-library/dom';
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EventHubProvider } from '../../shared/eventHub';
import { makeItem } from '../../shared/fixtures';
import { domRoot, settle, stubCommands, typeInto, type CommandArgs } from '../../shared/testing';
import { button, click, dialogNamed, field, isOff, switchNamed } from '../../shared/testQueries';
import { kMenuPrompt } from '../../shared/menuimport/prompt';
import { MenuScreen } from './MenuScreen';
import type { Category, Item } from '../../shared/records';

let categories: Category[];
let items: Item[];
let calls: Array<[string, CommandArgs]>;
let settings: Record<string, string>;
const dom = domRoot();

beforeEach(() => {
  categories = [{ id: 4, name: 'Starters', sort: 0, active: true, printerId: null }];
  items = [makeItem(1, 'Paneer Tikka', 'PT', { categoryId: 4, addonGroupIds: [3] })];
  calls = [];
  settings = {};
  stubCommands((command, args) => {
    calls.push([command, args]);
    if (command === 'list_categories') return categories;
    if (command === 'list_items') return items;
    if (command === 'get_settings') return settings;
    if (command === 'save_settings') Object.assign(settings, args.settings);
    return command.startsWith('list') || command === 'crud_list' ? [] : null;
  });
});

async function mount() {
  await dom.render(
    <EventHubProvider>
      <MenuScreen />
    </EventHubProvider>,
  );
  await settle();
}


describe('the menu screen', () => {
  it('offers no new item while there is no category', async () => {
    categories = [];
    items = [];
    await mount();
    expect(button('Add item').disabled).toBe(true);
    expect(dom.container.textContent).toContain('No items');
  });

  it("switches an item's stock by saving the whole item with only that changed", async () => {
    await mount();
    await act(async () => switchNamed('In stock: Paneer Tikka').click());
    await settle();
    const saved = calls.filter(([command]) => command === 'save_item').map(([, args]) => args.item);
    expect(saved).toEqual([{ ...items[0], available: false }]);
    expect(calls.filter(([command]) => command === 'list_items').length).toBe(2);
  });
});

describe('the QR menu notice', () => {
  const kMenuUrl = 'https://menu.example/m/green-leaf';
  let publications: number;

  beforeEach(() => {
    settings = { menu_enabled: '1', account_key: 'key-7731', service_url: 'https://svc.example.in', menu_url: kMenuUrl, menu_hash: 'published-before' };
    publications = 0;
    // The online service beside the program's commands.
    const commands = globalThis.fetch;
    vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
      if (!url.startsWith('https://svc.example.in/')) return commands(url, init);
      publications++;
      return new Response(JSON.stringify({ url: kMenuUrl }), { status: 200 });
    });
  });

  const body = () => dom.container.ownerDocument.body;
  const prompt = () => queryByRole(body(), 'dialog');
  const banner = () => body().querySelector('.menu-qr-banner');
  const toggleStock = async () => {
    await act(async () => switchNamed('In stock: Paneer Tikka').click());
    await settle();
  };

  it('shows only the banner at first, the prompt after a change, and only the banner again after "Later"', async () => {
    await mount();
    expect(banner()).not.toBeNull();
    expect(prompt()).toBeNull();
    await toggleStock();
    expect(prompt()?.textContent).toContain('Update the QR menu too?');
    expect(banner()).toBeNull();
    await act(async () => button('Later').click());
    expect(prompt()).toBeNull();
    await toggleStock();
    expect(prompt()).toBeNull();
    expect(banner()).not.toBeNull();
    expect(publications).toBe(0);
  });

  it('publishes from the prompt, forced, and then shows neither', async () => {
    await mount();
    await toggleStock();
    await act(async () => button('Update QR menu').click());
    await settle();
    expect(publications).toBe(1);
    expect(prompt()).toBeNull();
    expect(banner()).toBeNull();
    expect(settings.menu_hash).not.toBe('published-before');
    expect(body().textContent).toContain('QR menu updated');
  });

  it('says nothing while the QR menu is off', async () => {
    settings.menu_enabled = '0';
    await mount();
    await toggleStock();
    expect(banner()).toBeNull();
    expect(prompt()).toBeNull();
  });
});

describe('the menu file buttons', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it('saves the export as menu.csv and the template as menu-template.csv, each with its toast', async () => {
    await mount();
    await act(async () => button('Export').click());
    await settle();
    await act(async () => button('Format').click());
    await settle();
    await act(async () => button('Download template').click());
    await settle();
    const saved = calls.filter(([command]) => command === 'save_export').map(([, args]) => [args.fileName, String(args.content).split('\n')[1]]);
    expect(saved).toEqual([
      ['menu.csv', 'Starters,Paneer Tikka,,100,veg,5,PT,'],
      ['menu-template.csv', 'Starters,Paneer Tikka,,260,veg,5,PT,996331'],
    ]);
    const page = dom.container.ownerDocument.body.textContent;
    expect(page).toContain('Menu saved to Documents/Lumvaro Exports/menu.csv');
    expect(page).toContain('Template saved to Documents/Lumvaro Exports/menu-template.csv');
  });

  it.each([
    ['takes', () => Promise.resolve(), 'AI prompt copied'],
    ['refuses', () => Promise.reject(new Error('denied')), 'Select the text and copy it'],
  ])('copies the AI prompt when the clipboard %s it, and says so', async (_, writeText, toastText) => {
    const written: string[] = [];
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: (text: string) => (written.push(text), writeText()) } });
    await mount();
    await act(async () => button('Format').click());
    await settle();
    await act(async () => button('Copy AI prompt').click());
    await settle();
    expect(written).toEqual([kMenuPrompt]);
    expect(dom.container.ownerDocument.body.textContent).toContain(toastText);
  });
});

describe("the menu dialogs hold to the program's limits", () => {
  /** Save of the open dialog, found by the reason it gives for being off ('' while it is on). */
  const save = (dialog: string, reason: string) => button('Save', dialogNamed(dialog), { description: reason });

  // Counted as the program counts, in Unicode code points: a curry emoji is one, though it takes two UTF-16 units.
  it.each([
    ['x'.repeat(60), ''],
    ['x'.repeat(61), 'A category name may have at most 60 characters; this one has 61.'],
    ['🍛'.repeat(31), ''],
    ['Chaat\tSpecial', 'The category name has a tab or another hidden character in it: type the name again.'],
    ['\u200b\u200b', 'A category needs a name and a whole number as its display order.'],
  ])('a new category named %j: Save says %j', async (name, reason) => {
    await mount();
    await click(button('New category'));
    await typeInto(field('Name', dialogNamed('New category')), name);
    expect(isOff(save('New category', reason))).toBe(reason !== '');
  });

  it.each([
    ['Item name', 'x'.repeat(121), 'An item name may have at most 120 characters; this one has 121.'],
    ['Item name', 'Dahi\tPuri', 'The item name has a tab or another hidden character in it: type the name again.'],
    ['Short code', ' abcdefghijkl ', ''],
    ['Short code', 'abcdefghijklm', 'A short code may have at most 12 characters; this one has 13.'],
    ['Short code', 'DP\u0007', 'The short code has a tab or another hidden character in it: type the code again.'],
    ['HSN / SAC code', '2106.90.99', ''],
    ['HSN / SAC code', '2106.90.99.00', 'An HSN / SAC code may have at most 12 characters; this one has 13.'],
    ['HSN / SAC code', '9963\t31', 'The HSN / SAC code has a tab or another hidden character in it: type the code again.'],
  ])('a new item whose %s is %j: Save says %j', async (label, text, reason) => {
    settings.gst_enabled = '1';
    await mount();
    await click(button('Add item'));
    const box = dialogNamed('New item');
    await typeInto(field('Item name', box), 'Dahi Puri');
    await typeInto(field('Price (₹)', box), '90');
    await typeInto(field(label, box), text);
    expect(isOff(save('New item', reason))).toBe(reason !== '');
  });

  it('says in मराठी why Save is off', async () => {
    settings.language = 'mr';
    await mount();
    await click(button('नवा विभाग'));
    await typeInto(field('नाव', dialogNamed('नवा विभाग')), 'x'.repeat(61));
    expect(isOff(button('सेव्ह करा', dialogNamed('नवा विभाग'), { description: 'विभागाच्या नावात जास्तीत जास्त 60 अक्षरे चालतात; या नावात 61 आहेत.' }))).toBe(true);
  });

  it('shows a stored HSN code the program no longer takes even without GST, so that it can be put right', async () => {
    settings.gst_enabled = '0';
    items = [makeItem(1, 'Paneer Tikka', 'PT', { categoryId: 4, hsn: '9963311234567' })];
    await mount();
    await click(button('Edit Paneer Tikka'));
    const box = dialogNamed('Edit item');
    expect(isOff(save('Edit item', 'An HSN / SAC code may have at most 12 characters; this one has 13.'))).toBe(true);
    await typeInto(field('HSN / SAC code', box), '996331');
    expect(isOff(save('Edit item', ''))).toBe(false);
    await click(save('Edit item', ''));
    await settle();
    expect(calls.filter(([command]) => command === 'save_item').map(([, args]) => args.item)).toMatchObject([{ id: 1, hsn: '996331' }]);
  });
});
