import { describe, expect, it } from 'vitest';
import {
  applyPreset,
  canDoWith,
  canSeeWith,
  currentPreset,
  differenceText,
  effectivePermissions,
  levelOf,
  permissionKeys,
  roleDefaults,
  settingsKeys,
  settingsPresets,
  type Level,
} from './permissions';
import type { Role } from './records';

const levels = (role: Role, permissions = '') => effectivePermissions({ role, permissions });

describe('permission levels', () => {
  it('has the 36 keys with nine settings areas', () => {
    expect(permissionKeys).toHaveLength(36);
    expect(settingsKeys).toHaveLength(9);
  });

  // role × stored text → expected levels of some keys
  it.each<[string, Role, string, Record<string, Level>]>([
    ['cashier defaults', 'cashier', '', { discount: 'approval', settle: 'allow', 'page.reports': 'deny', approve: 'deny' }],
    ['captain defaults', 'captain', '', { void_item: 'approval', settle: 'deny', 'page.orders': 'deny', 'page.kitchen': 'allow' }],
    ['manager defaults', 'manager', '', { discount: 'allow', approve: 'allow', 'settings.backup': 'deny' }],
    ['stored difference', 'cashier', '{"discount":"allow","page.reports":"allow"}', { discount: 'allow', 'page.reports': 'allow' }],
    ['approval on a non-approvable key is ignored', 'cashier', '{"settle":"approval"}', { settle: 'allow' }],
    ['unknown level is ignored', 'manager', '{"discount":"maybe"}', { discount: 'allow' }],
    ['old page.settings grants every area but a stored deny', 'manager', '{"page.settings":"allow","settings.backup":"deny"}', {
      'settings.restaurant': 'allow',
      'settings.features': 'allow',
      'settings.backup': 'deny',
    }],
    ['unreadable text counts as empty', 'cashier', '{oops', { discount: 'approval' }],
    ['an array counts as empty', 'cashier', '["discount"]', { discount: 'approval' }],
    ['owner ignores stored text', 'owner', '{"discount":"deny","approve":"deny"}', { discount: 'allow', approve: 'allow', 'page.settings': 'allow' }],
    ['manager denied approving keeps his own discount', 'manager', '{"approve":"deny"}', { approve: 'deny', discount: 'allow' }],
  ])('%s', (_, role, text, want) => {
    const got = levels(role, text);
    for (const [key, level] of Object.entries(want)) expect(levelOf(got, key), key).toBe(level);
  });

  it('a missing key is deny; approval still counts as can-do', () => {
    const cashier = levels('cashier');
    expect(levelOf(cashier, 'no.such.key')).toBe('deny');
    expect(canDoWith(cashier, 'discount')).toBe(true);
    expect(canDoWith(cashier, 'special')).toBe(false);
  });

  it('screens by role: a captain sees Tables, Kitchen and Reservations only', () => {
    const pages = ['floor', 'orders', 'kitchen', 'customers', 'reports', 'dayclose', 'expenses', 'reservations', 'menu', 'inventory', 'tables', 'staff', 'settings'];
    const seen = (role: Role, text = '') => pages.filter((page) => canSeeWith(levels(role, text), page));
    expect(seen('captain')).toEqual(['floor', 'kitchen', 'reservations']);
    expect(seen('manager')).not.toContain('settings');
    expect(seen('manager', '{"settings.backup":"allow"}')).toContain('settings');
    expect(seen('owner')).toEqual(pages);
  });

  it('difference text keeps only changed keys, in table order, and is empty for an owner', () => {
    const cashier = { ...roleDefaults('cashier') } as Record<string, Level>;
    expect(differenceText('cashier', cashier)).toBe('');
    cashier['page.reports'] = 'allow';
    cashier['discount'] = 'allow';
    expect(differenceText('cashier', cashier)).toBe('{"page.reports":"allow","discount":"allow"}');
    expect(differenceText('owner', { discount: 'deny' })).toBe('');
    // The saved text reads back to the same levels.
    expect(levels('cashier', differenceText('cashier', cashier))).toEqual(effectivePermissions({ role: 'cashier', permissions: JSON.stringify({ 'page.reports': 'allow', discount: 'allow' }) }));
  });

  it('presets set the settings areas and are recognised; anything else is custom', () => {
    const manager = roleDefaults('manager');
    expect(currentPreset(manager)?.id).toBe('none');
    for (const preset of settingsPresets) expect(currentPreset(applyPreset(manager, preset))?.id).toBe(preset.id);
    const custom = { ...applyPreset(manager, settingsPresets[1]), 'settings.security': 'allow' as Level };
    expect(currentPreset(custom)).toBeNull();
  });
});
