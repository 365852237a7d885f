// @vitest-environment jsdom
import { queryByRole } from '@testing-library/dom';
import { act } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { domRoot, settle, stubCommands, typeInto, type CommandArgs } from '../../shared/testing';
import { button, buttons, clickAndSettle, field as labelled, isOff, region } from '../../shared/testQueries';
import { TableSetupScreen } from './TableSetupScreen';
import type { Area, DiningTable } from '../../shared/records';

let areas: Area[];
let tables: DiningTable[];
let calls: Array<[string, CommandArgs]>;
const dom = domRoot();

beforeEach(() => {
  areas = [
    { id: 1, name: 'AC Hall', sort: 0, markupType: 'flat', markupValue: 10 },
    { id: 2, name: 'Garden', sort: 1, markupType: 'percent', markupValue: 0 },
  ];
  tables = [
    { id: 11, areaId: 1, name: 'T1', seats: 4, sort: 0 },
    { id: 12, areaId: 1, name: 'T2', seats: 2, sort: 1 },
    { id: 13, areaId: 1, name: 'T3', seats: 6, sort: 2 },
  ];
  calls = [];
  stubCommands((command, args) => {
    calls.push([command, args]);
    if (command === 'list_areas') return areas;
    if (command === 'list_tables') return tables;
    if (command === 'save_table') {
      const saved = args.table as DiningTable;
      tables = tables.map((t) => (t.id === saved.id ? saved : t));
      return null;
    }
    if (command === 'delete_area') throw new Error('This area has running tables. Settle them first.');
    return null;
  });
});

const doc = () => dom.container.ownerDocument;
const dialog = () => queryByRole(doc().body, 'dialog');
/** The table tiles of an area's card: each is named from its table's name on. */
const tiles = (area: string) => buttons(/^T\d/, region(area));
const field = (label: string) => labelled<HTMLInputElement & HTMLSelectElement>(label, dialog()!);

async function mount() {
  await dom.render(<TableSetupScreen />);
  await settle();
}

describe('the table setup screen', () => {
  it('shows each area with its table count and markup badge, and no badge at menu price', async () => {
    await mount();
    expect(region('AC Hall').textContent).toContain('3 tables');
    expect(region('AC Hall').textContent).toContain('prices +₹10');
    expect(region('Garden').textContent).toContain('0 tables');
    expect(region('Garden').textContent).not.toContain('prices');
    expect(tiles('AC Hall')).toHaveLength(3);
  });

  it('a new table in an area of three starts at display order 3 with 4 seats, and saves only with a name', async () => {
    await mount();
    await clickAndSettle(button('Add table', region('AC Hall')));
    expect(field('Display order').value).toBe('3');
    expect(field('Seats').value).toBe('4');
    expect(field('Area').value).toBe('1');
    const save = button('Save', dialog()!);
    expect(isOff(save)).toBe(true);
    await typeInto(field('Table name'), '   ');
    expect(isOff(save)).toBe(true);
  });

  it("changing a table's area moves its tile to the other card once saved", async () => {
    await mount();
    const tile = button(/^T2/, region('AC Hall'));
    await clickAndSettle(tile);
    expect(dialog()!.textContent).toContain('Edit table');
    await act(async () => {
      field('Area').value = '2';
      field('Area').dispatchEvent(new Event('change', { bubbles: true }));
    });
    await clickAndSettle(button('Save', dialog()!));
    expect(calls.find(([c]) => c === 'save_table')?.[1]).toEqual({ table: { id: 12, areaId: 2, name: 'T2', seats: 2, sort: 1 } });
    expect(dialog()).toBeNull();
    expect(region('Garden').textContent).toContain('T2');
    expect(region('AC Hall').textContent).not.toContain('T2');
    expect(region('Garden').textContent).toContain('1 table');
  });

  it('a refused area delete shows the sentence and keeps the dialog open', async () => {
    await mount();
    await clickAndSettle(button('Edit AC Hall'));
    await clickAndSettle(button('Delete', dialog()!));
    expect(doc().body.textContent).toContain('This area has running tables. Settle them first.');
    expect(dialog()).not.toBeNull();
    expect(region('AC Hall')).toBeTruthy();
  });
});
