// @vitest-environment jsdom
import { getAllByRole, queryByRole } from '@testing-library/dom';
import { act } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { StockItem, VendorDue } from '../../shared/records';
import { domRoot, jsonResponse, settle, stubCommands, typeInto, type CommandArgs } from '../../shared/testing';
import { button, choice, clickAndSettle, field as labelled, isOff, tab } from '../../shared/testQueries';
import { InventoryScreen } from './InventoryScreen';

let stock: StockItem[];
let vendors: VendorDue[];
let calls: Array<[string, CommandArgs]>;
let refuseAdjust: boolean;
const dom = domRoot();

beforeEach(() => {
  stock = [
    { id: 1, name: 'Oil', unit: 'ltr', qty: -2, minQty: 1, cost: 15000, low: 1 },
    { id: 2, name: 'Paneer', unit: 'kg', qty: 4, minQty: 1, cost: 30000, low: 0 },
  ];
  vendors = [{ id: 5, name: 'Fresh Farms', phone: '', bills: 0, total: 0, due: 0 }];
  calls = [];
  refuseAdjust = false;
  stubCommands((command, args) => {
    calls.push([command, args]);
    if (command === 'list_stock') return stock;
    if (command === 'vendor_dues') return vendors;
    if (command === 'list_purchases') return [];
    if (command === 'crud_save') return (args.row as { id?: number }).id ?? 40;
    if (command === 'adjust_stock' && refuseAdjust) return jsonResponse({ error: 'The database is busy. Try again.' }, 500);
    return null;
  });
});

const doc = () => dom.container.ownerDocument;
const dialog = () => queryByRole(doc().body, 'dialog');
const field = (label: string) => labelled<HTMLInputElement & HTMLSelectElement>(label, dialog()!);
const sent = (command: string) => calls.filter(([c]) => c === command).map(([, args]) => args);

async function mount() {
  await dom.render(<InventoryScreen />);
  await settle();
}

describe('the inventory screen', () => {
  it('counts the low items on the tab and leaves stock sold beyond the books out of the value', async () => {
    await mount();
    expect(getAllByRole(doc().body, 'tab', { selected: true }).map((t) => t.textContent)).toEqual(['Stock1']);
    const stats = [...doc().querySelectorAll('.stat')].map((s) => s.textContent);
    expect(stats).toEqual(['Stock items2', 'Low stock1', 'Stock value₹1,200.00']);
  });

  it('a new item whose opening stock failed is saved again as the same item, and its opening move is made once', async () => {
    await mount();
    await clickAndSettle(button('Add stock item'));
    await typeInto(field('Name'), 'Rice');
    await typeInto(field('Opening stock'), '25');
    refuseAdjust = true;
    await clickAndSettle(button('Save', dialog()!));
    expect(dialog()).not.toBeNull();
    refuseAdjust = false;
    await clickAndSettle(button('Save', dialog()!));
    expect(dialog()).toBeNull();
    expect(sent('crud_save').map((args) => args.row)).toEqual([
      { name: 'Rice', unit: 'kg', minQty: 0, cost: 0 },
      { id: 40, name: 'Rice', unit: 'kg', minQty: 0, cost: 0 },
    ]);
    expect(sent('adjust_stock')).toEqual([
      { stockItemId: 40, qty: 25, reason: 'adjust', note: 'Opening stock' },
      { stockItemId: 40, qty: 25, reason: 'adjust', note: 'Opening stock' },
    ]);
  });

  it('an opening stock of 0 makes no move', async () => {
    await mount();
    await clickAndSettle(button('Add stock item'));
    await typeInto(field('Name'), 'Salt');
    await typeInto(field('Opening stock'), '0');
    await clickAndSettle(button('Save', dialog()!));
    expect(sent('crud_save')).toHaveLength(1);
    expect(sent('adjust_stock')).toEqual([]);
  });

  it('removing stock sends a negative quantity as wastage; adding sends a correction', async () => {
    await mount();
    for (const [way, reason, qty] of [
      ['Remove stock', 'wastage', -1.5],
      ['Add stock', 'adjust', 1.5],
    ] as const) {
      await clickAndSettle(button('Adjust stock of Paneer'));
      await clickAndSettle(choice(way, dialog()!));
      const save = button('Save', dialog()!);
      expect(isOff(save)).toBe(true);
      await typeInto(field('Quantity (kg)'), '1.5');
      await clickAndSettle(save);
      expect(sent('adjust_stock').at(-1)).toEqual({ stockItemId: 2, qty, reason, note: '' });
    }
  });

  it('a purchase takes each item’s last cost as its rate, and more paid than the total is paid in full', async () => {
    await mount();
    await clickAndSettle(tab('Purchases'));
    await clickAndSettle(button('New purchase'));
    expect(field('Vendor').value).toBe('5');
    const line = (name: string) => labelled<HTMLInputElement & HTMLSelectElement>(name, dialog()!);
    expect(line('Rate of line 1').value).toBe('150');
    await typeInto(line('Rate of line 1'), '999');
    await act(async () => {
      line('Item of line 1').value = '2';
      line('Item of line 1').dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(line('Rate of line 1').value).toBe('300');
    await typeInto(line('Quantity of line 1'), '2');
    await typeInto(field('Paid now (₹)'), '1000');
    await clickAndSettle(button('Save purchase', dialog()!));
    expect(sent('save_purchase')).toEqual([
      { vendorId: 5, billNo: '', date: expect.any(String), paid: 60000, note: '', lines: [{ stockItemId: 2, qty: 2, rate: 30000 }] },
    ]);
  });

  it('a purchase without a quantity says why it cannot be saved, and can once a line has one', async () => {
    await mount();
    await clickAndSettle(tab('Purchases'));
    await clickAndSettle(button('New purchase'));
    const reason = 'Type a quantity and a rate for at least one line.';
    expect(isOff(button('Save purchase', dialog()!, { description: reason }))).toBe(true);
    await typeInto(labelled('Quantity of line 1', dialog()!), '2');
    expect(isOff(button('Save purchase', dialog()!, { description: '' }))).toBe(false);
  });
});
