// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EventHubProvider } from '../../shared/eventHub';
import { makeItem } from '../../shared/fixtures';
import type { Category, Item } from '../../shared/orders';
import { domRoot, settle, stubCommands, type CommandArgs } from '../../shared/testing';
import { kMenuPrompt } from '../../shared/menuimport/prompt';
import { MenuScreen } from './MenuScreen';

let categories: Category[];
let items: Item[];
let calls: Array<[string, CommandArgs]>;
const dom = domRoot();

beforeEach(() => {
  categories = [{ id: 4, name: 'Starters', sort: 0, active: true, printerId: null }];
  items = [makeItem(1, 'Paneer Tikka', 'PT', { categoryId: 4, addonGroupIds: [3] })];
  calls = [];
  stubCommands((command, args) => {
    calls.push([command, args]);
    if (command === 'list_categories') return categories;
    if (command === 'list_items') return items;
    if (command === 'get_settings') return {};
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

const button = (name: string) =>
  [...dom.container.ownerDocument.querySelectorAll<HTMLButtonElement>('button')].find(
    (b) => (b.getAttribute('aria-label') ?? b.textContent?.trim()) === name,
  )!;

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
    await act(async () => button('In stock: Paneer Tikka').click());
    await settle();
    const saved = calls.filter(([command]) => command === 'save_item').map(([, args]) => args.item);
    expect(saved).toEqual([{ ...items[0], available: false }]);
    expect(calls.filter(([command]) => command === 'list_items').length).toBe(2);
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
