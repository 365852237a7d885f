// @vitest-environment jsdom
import { queryAllByRole } from '@testing-library/dom';
import { describe, expect, it, vi } from 'vitest';
import { marathi } from '../../shared/i18n/dictionary';
import { domRoot, settle, stubCommands } from '../../shared/testing';
import { button, field } from '../../shared/testQueries';
import { CartList, lineToShow, type CartView } from './CartPanel';
import { makeCartLine } from './fixtures';

const dom = domRoot();

describe('cart line controls', () => {
  it.each([
    ['en', (text: string) => text],
    ['mr', (text: string) => marathi[text]],
  ] as const)('every control of a line is named after its dish (%s)', async (language, words) => {
    stubCommands((command) => (command === 'get_settings' ? { language } : null));
    await dom.render(
      <CartList
        cart={[makeCartLine('a', { name: 'Butter Naan', qty: 2 }), makeCartLine('b', { name: 'Dal Tadka', note: 'less oil' })]}
        selectedKey="b"
        kotOn
        locked={false}
        onSelect={vi.fn()}
        onSetQty={vi.fn()}
        onNote={vi.fn()}
      />,
    );
    await settle();
    expect(queryAllByRole(dom.container, 'button', { name: '' })).toEqual([]);
    for (const dish of ['Butter Naan', 'Dal Tadka']) {
      const fill = (key: string) => words(key).replace('{name}', dish);
      for (const key of ['Remove {name}', 'One less {name}', 'One more {name}']) expect(button(fill(key), dom.container)).toBeTruthy();
      expect(field(fill('Quantity of {name}'), dom.container).value).toBe(dish === 'Butter Naan' ? '2' : '1');
      expect(button(fill('Note for {name}'), dom.container)).toBeTruthy();
    }
    // A written note is read with its line's note button.
    expect(button(words('Note for {name}').replace('{name}', 'Dal Tadka'), dom.container, { description: 'less oil' })).toBeTruthy();
  });
});

describe('the line brought into view', () => {
  const naan = makeCartLine('naan', { name: 'Butter Naan', qty: 2 });
  const dal = makeCartLine('dal', { name: 'Dal Tadka' });
  const lassi = makeCartLine('lassi', { name: 'Sweet Lassi' });
  const view = (cart: CartView['cart'], selectedKey: string | null = null): CartView => ({ cart, selectedKey });
  it.each([
    ['an order opened into the empty screen stays at its top', view([]), view([naan, dal, lassi], 'lassi'), null],
    ['a dish added at the end', view([naan, dal], 'dal'), view([naan, dal, lassi], 'lassi'), 'lassi'],
    ['one more of a dish higher up', view([naan, dal, lassi], 'lassi'), view([{ ...naan, qty: 3 }, dal, lassi], 'naan'), 'naan'],
    ['a note written on a line', view([naan, dal, lassi]), view([naan, { ...dal, note: 'less oil' }, lassi]), 'dal'],
    ['lines a phone added, the last of them', view([naan], 'naan'), view([naan, dal, lassi], 'naan'), 'lassi'],
    ['a line chosen by the keys', view([naan, dal, lassi], 'lassi'), view([naan, dal, lassi], 'naan'), 'naan'],
    ['nothing changed', view([naan, dal, lassi], 'dal'), view([naan, dal, lassi], 'dal'), null],
    ['a line taken off', view([naan, dal, lassi], 'dal'), view([naan, lassi], 'lassi'), null],
  ] as const)('%s', (_, before, after, want) => {
    expect(lineToShow(before, after)).toBe(want);
  });
});
