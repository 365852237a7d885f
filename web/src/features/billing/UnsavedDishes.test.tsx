// @vitest-environment jsdom
import { screen } from '@testing-library/dom';
import { act } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { marathi } from '../../shared/i18n/dictionary';
import { fillPlaceholders } from '../../shared/i18n/translate';
import { domRoot, settle, stubCommands } from '../../shared/testing';
import { button } from '../../shared/testQueries';
import { UnsavedDishes } from './UnsavedDishes';
import { keepUnsaved, type UnsavedNotice } from './unsavedNotices';

const dom = domRoot();
let language: string;

beforeEach(() => {
  localStorage.clear();
  language = 'en';
  stubCommands((command) => (command === 'get_settings' ? { language } : null));
});

const biryani = { name: 'Hyderabadi Chicken Dum Biryani', variantName: 'Full', addons: [{ name: 'Raita', price: 3000 }], note: '', qty: 2 };
const notice = (orderId: number, status: string, tableName: string | null = 'T6'): UnsavedNotice => ({
  orderId,
  orderType: tableName ? 'dine_in' : 'takeaway',
  tableName,
  status,
  dishes: [{ name: 'Gulab Jamun', variantName: '', addons: [], note: '', qty: 1 }, biryani],
});

const inMarathi = (text: string, values: Record<string, string>) => fillPlaceholders(marathi[text], values);

describe('dishes not saved', () => {
  it.each([
    ['paid', 'en', 'T6', 'Dishes not saved for Table T6', 'Table T6 was settled before these dishes were saved. Put them on a new bill.'],
    ['merged', 'en', 'T6', 'Dishes not saved for Table T6', 'Table T6 was merged into another bill before these dishes were saved. Add them to that bill.'],
    ['cancelled', 'en', null, 'Dishes not saved for Pick Up #31', 'Pick Up #31 was cancelled before these dishes were saved. Put them on a new bill.'],
    [
      'paid',
      'mr',
      'T6',
      inMarathi('Dishes not saved for {label}', { label: inMarathi('Table {name}', { name: 'T6' }) }),
      inMarathi('{label} was settled before these dishes were saved. Put them on a new bill.', {
        label: inMarathi('Table {name}', { name: 'T6' }),
      }),
    ],
  ])('a bill %s elsewhere, in %s: says why and names each dish', async (status, lang, table, title, why) => {
    language = lang;
    keepUnsaved(notice(31, status, table));
    await dom.render(<UnsavedDishes />);
    await settle();
    const region = screen.getByRole('region', { name: title });
    expect(region.textContent).toContain(why);
    const dishes = [...region.querySelectorAll('li')].map((li) => li.textContent);
    expect(dishes).toEqual(['1 × Gulab Jamun', '2 × Hyderabadi Chicken Dum Biryani (Full) +Raita']);
  });

  it('stays until dismissed, one bill at a time, and comes when another screen keeps one', async () => {
    keepUnsaved(notice(31, 'paid'));
    await dom.render(<UnsavedDishes />);
    await settle();
    await act(async () => keepUnsaved(notice(32, 'cancelled', 'T7')));
    expect(screen.getAllByRole('region').map((region) => region.getAttribute('aria-label'))).toEqual([
      'Dishes not saved for Table T7',
      'Dishes not saved for Table T6',
    ]);
    await act(async () => button('Dismiss Dishes not saved for Table T7').click());
    expect(screen.getAllByRole('region').map((region) => region.getAttribute('aria-label'))).toEqual(['Dishes not saved for Table T6']);
    await act(async () => button('Dismiss Dishes not saved for Table T6').click());
    expect(screen.queryByRole('region')).toBeNull();
    expect(localStorage.getItem('lv_unsaved_dishes')).toBe('[]');
  });
});
