import { describe, expect, it } from 'vitest';
import { fillPlaceholders } from '../../shared/i18n/translate';
import { changedValues, changeList, rebaseForm, sections } from './schema';

// The page's English.
const t = (text: string, values?: Readonly<Record<string, string | number>>) => fillPlaceholders(text, values);

describe('the settings change list', () => {
  it('compares a missing setting with its default', () => {
    const cases: Array<[string, string]> = [
      ['print_upi_qr', '1'],
      ['lan_port', '8787'],
      ['whatsapp_bill', 'ask'],
      ['restaurant_name', ''],
    ];
    for (const [key, shown] of cases) expect(changeList({}, { [key]: shown }, t), key).toEqual([]);
  });

  it('lists the changed keys in schema order, by label, old value first', () => {
    const saved = { restaurant_name: 'Sai', paper_width: '48', last_backup: '2026-01-01 10:00' };
    const form = { ...saved, paper_width: '32', auto_lock_minutes: '5', restaurant_name: 'Sai Dhaba', bill_footer: '' };
    expect(changeList(saved, form, t)).toEqual([
      { key: 'restaurant_name', label: 'Restaurant name', from: 'Sai', to: 'Sai Dhaba' },
      { key: 'auto_lock_minutes', label: 'Auto-lock after inactivity', from: 'Never', to: '5 minutes' },
      { key: 'paper_width', label: 'Paper width', from: '80 mm (48 chars)', to: '58 mm (32 chars)' },
    ]);
    expect(changeList({ gstin: 'X' }, { gstin: ' ' }, t)[0].to).toBe('(empty)');
  });

  it("sends only the changed keys of the card, never a setting the program keeps itself", () => {
    const saved = { restaurant_name: 'Sai', paper_width: '48', last_backup: '2026-01-01 10:00', menu_hash: 'abc' };
    const form = { ...saved, restaurant_name: 'Sai Dhaba', paper_width: '32' };
    const changes = changeList(saved, form, t);
    expect(changedValues(changes, form, sections.restaurant)).toEqual({ restaurant_name: 'Sai Dhaba' });
    expect(changedValues(changes, form)).toEqual({ restaurant_name: 'Sai Dhaba', paper_width: '32' });
  });

  it('keeps the pending edits over freshly read settings', () => {
    const saved = { restaurant_name: 'Sai', kot_enabled: '1' };
    const form = { ...saved, restaurant_name: 'Sai Dhaba' };
    const fresh = { restaurant_name: 'Sai', kot_enabled: '0' };
    expect(rebaseForm(fresh, form, changeList(saved, form, t))).toEqual({ restaurant_name: 'Sai Dhaba', kot_enabled: '0' });
  });
});
