// @vitest-environment jsdom
import { queryByRole } from '@testing-library/dom';
import { act, createRef } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { makeItem as item } from '../../shared/fixtures';
import { SessionContext } from '../../shared/session';
import { domRoot, stubCommands, testSession, typeInto } from '../../shared/testing';
import { button, field } from '../../shared/testQueries';
import { makeCartLine } from './fixtures';
import { MenuPanel, type MenuPanelProps } from './MenuPanel';
import type { AddonGroup } from './types';
import type { Variant } from '../../shared/records';

const variant = (id: number, name: string, price: number): Variant => ({ id, name, price, sort: id, available: true });
const paneer = item(1, 'Paneer Tikka', 'PT');
const biryani = item(2, 'Veg Biryani', 'VB', { variants: [variant(21, 'Half', 15000), variant(22, 'Full', 25000)] });
const pizza = item(3, 'Pizza', 'PZ', { addonGroupIds: [7] });
const toppings: AddonGroup = {
  id: 7,
  name: 'Toppings',
  minSelect: 1,
  maxSelect: 0,
  addons: [
    { id: 71, groupId: 7, name: 'Cheese', price: 3000, sort: 1, available: true },
    { id: 72, groupId: 7, name: 'Olives', price: 2000, sort: 2, available: true },
  ],
};

const session = testSession(null);
const dom = domRoot();
let props: MenuPanelProps;

beforeEach(() => {
  stubCommands(() => ({}));
});

async function mount(cart: MenuPanelProps['cart'] = []) {
  props = {
    items: [paneer, biryani, pizza],
    categories: [{ id: 1, name: 'Main', sort: 1, active: true, printerId: null }],
    groups: new Map([[7, toppings]]),
    cart,
    locked: false,
    priceOf: (p) => Math.round(p * 1.1),
    markupChip: null,
    searchRef: createRef<HTMLInputElement>(),
    onAdd: vi.fn(),
    onSetQty: vi.fn(),
    onSelectStep: vi.fn(),
    onBumpSelected: vi.fn(),
    onClearSelected: vi.fn(),
    onBack: vi.fn(),
    onSpecialChanged: vi.fn(),
  };
  await dom.render(
    <SessionContext.Provider value={session}>
      <MenuPanel {...props} />
    </SessionContext.Provider>,
  );
}

const search = () => field('Search the menu');
const type = (text: string) => typeInto(search(), text);

function press(key: string, init: KeyboardEventInit = {}, target: EventTarget = document.activeElement ?? window) {
  act(() => {
    target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
  });
}

const dialog = () => queryByRole(document.body, 'dialog');

describe('menu search box', () => {
  it.each([
    ['3*pan', 3],
    ['0*pan', 1],
  ])('%j and Enter adds %i of the first match at once and clears the box', async (text, qty) => {
    await mount();
    search().focus();
    await type(text);
    expect(dom.container.textContent).toContain(`Adding ${qty} at once`);
    press('Enter');
    expect(props.onAdd).toHaveBeenCalledWith(paneer, null, [], qty);
    expect(search().value).toBe('');
    expect(dom.container.textContent).not.toContain('at once');
    expect(dialog()).toBeNull();
  });

  it('a dish with sizes opens the picker; its digit 2 takes the second size with the prefix quantity', async () => {
    await mount();
    search().focus();
    await type('2*biry');
    press('Enter');
    expect(dialog()?.textContent).toContain('Press 1–2 to pick quickly');
    press('2', { code: 'Digit2' });
    expect(props.onAdd).toHaveBeenCalledWith(biryani, biryani.variants[1], [], 2);
    expect(dialog()).toBeNull();
    expect(document.activeElement).toBe(search());
  });

  it('add-ons wait for the group minimum, then go in with the ticks', async () => {
    await mount();
    search().focus();
    await type('pizza');
    press('Enter');
    press('Enter');
    expect(props.onAdd).not.toHaveBeenCalled();
    press('2', { code: 'Digit2' });
    press('1', { code: 'Digit1' });
    press('Enter');
    expect(props.onAdd).toHaveBeenCalledWith(pizza, null, [{ name: 'Cheese', price: 3000 }, { name: 'Olives', price: 2000 }], 1);
  });

  it('a tile of an item in the cart sets its plain line; quantity 0 removes it', async () => {
    await mount([makeCartLine('db-5', { id: 5, price: 11000 })]);
    act(() => button(/^Paneer Tikka/).click());
    expect(dialog()?.textContent).toContain('In cart: 1');
    press('-');
    expect(button('Remove from cart', dialog()!)).toBeTruthy();
    press('Enter');
    expect(props.onSetQty).toHaveBeenCalledWith('db-5', 0);
    expect(props.onAdd).not.toHaveBeenCalled();
  });

  it('Escape clears the text first, then goes back; keys with an empty box reach the cart', async () => {
    await mount();
    search().focus();
    await type('dal');
    press('Escape');
    expect(search().value).toBe('');
    expect(props.onBack).not.toHaveBeenCalled();
    press('+');
    press('Delete');
    press('ArrowDown', { altKey: true });
    expect(props.onBumpSelected).toHaveBeenCalledWith(1);
    expect(props.onClearSelected).toHaveBeenCalled();
    expect(props.onSelectStep).toHaveBeenCalledWith(1);
    press('Escape');
    expect(props.onBack).toHaveBeenCalled();
  });
});
