import { describe, expect, it } from 'vitest';
import { canSeeWith, effectivePermissions } from '../../shared/permissions';
import { fitMainBar, offeredPages, pageShown, pages, type Page } from './pages';
import { nextTile } from './tileMoves';
import type { Role } from '../../shared/records';

const Built = () => null;
const allBuilt: Page[] = pages.map((page) => ({ ...page, screen: Built }));
const canSee = (role: Role, text = '') => (page: string) => canSeeWith(effectivePermissions({ role, permissions: text }), page);
const ids = (list: Page[]) => list.map((p) => p.id);

describe('pages offered', () => {
  it('a captain sees Tables and Kitchen, Reservations under More; no Kitchen with the KOT system off', () => {
    const on = offeredPages(canSee('captain'), true, allBuilt);
    expect(ids(on.main)).toEqual(['floor', 'kitchen']);
    expect(ids(on.more)).toEqual(['reservations']);
    expect(ids(offeredPages(canSee('captain'), false, allBuilt).main)).toEqual(['floor']);
  });

  it('pages without a screen are never offered', () => {
    const offered = offeredPages(canSee('owner'), true);
    expect([...offered.main, ...offered.more].every((page) => page.screen)).toBe(true);
  });

  it('lands on the wanted page, else Tables, else the first main, else the first More page', () => {
    const owner = offeredPages(canSee('owner'), true, allBuilt);
    expect(pageShown(owner, 'menu')).toBe('menu');
    const cashier = offeredPages(canSee('cashier'), true, allBuilt);
    expect(pageShown(cashier, 'menu')).toBe('floor');
    const onlyMore = offeredPages(
      canSee('cashier', '{"page.floor":"deny","page.orders":"deny","page.kitchen":"deny","page.customers":"deny"}'),
      true,
      allBuilt,
    );
    expect(onlyMore.main).toEqual([]);
    expect(pageShown(onlyMore, 'floor')).toBe('dayclose');
  });
});

describe('fitting the main bar', () => {
  it.each([
    ['all fit without More', [100, 100, 100], 80, 300, 0, 3],
    ['More entries need room for the button', [100, 100, 100], 80, 300, 2, 2],
    ['narrowing drops from the right one by one', [100, 100, 100], 80, 279, 0, 1],
    ['nothing fits', [100], 80, 50, 0, 0],
  ])('%s', (_, widths, more, bar, moreEntries, want) => {
    expect(fitMainBar(widths, more, bar, moreEntries)).toBe(want);
  });
});

describe('arrow movement between tiles', () => {
  // Two rows of three, 100 px apart, and a short third row.
  const boxes = [
    { top: 0, left: 0 },
    { top: 0, left: 100 },
    { top: 2, left: 200 },
    { top: 100, left: 0 },
    { top: 100, left: 100 },
    { top: 101, left: 200 },
    { top: 200, left: 140 },
  ];
  it.each([
    ['right goes to the next tile', 0, 'ArrowRight', 1],
    ['left stops at the first', 0, 'ArrowLeft', null],
    ['right stops at the last', 6, 'ArrowRight', null],
    ['down keeps the column', 1, 'ArrowDown', 4],
    ['down from a slightly lower tile of the same row', 2, 'ArrowDown', 5],
    ['down picks the nearest left edge in the next row', 5, 'ArrowDown', 6],
    ['up from the short row', 6, 'ArrowUp', 4],
    ['up from the top row: nothing', 1, 'ArrowUp', null],
  ])('%s', (_, from, key, want) => {
    expect(nextTile(boxes, from, key)).toBe(want);
  });
});
