import type { Dictionary } from './translate';
import { backup } from './mr/backup';
import { billing } from './mr/billing';
import { common } from './mr/common';
import { customers } from './mr/customers';
import { inventory } from './mr/inventory';
import { keyboard } from './mr/keyboard';
import { manage } from './mr/manage';
import { menuimport } from './mr/menuimport';
import { operations } from './mr/operations';
import { reports } from './mr/reports';
import { setup } from './mr/setup';
import { shell } from './mr/shell';
import { staff } from './mr/staff';
import { updates } from './mr/updates';
import { wizard } from './mr/wizard';
import { desktop } from './mr/desktop';
import { support } from './mr/support';

/** The module dictionaries; each text has one owner among them, so the order does not matter. */
export const marathiModules: ReadonlyArray<readonly [string, Dictionary]> = [
  ['mr/backup', backup],
  ['mr/billing', billing],
  ['mr/common', common],
  ['mr/customers', customers],
  ['mr/inventory', inventory],
  ['mr/keyboard', keyboard],
  ['mr/manage', manage],
  ['mr/menuimport', menuimport],
  ['mr/operations', operations],
  ['mr/reports', reports],
  ['mr/setup', setup],
  ['mr/shell', shell],
  ['mr/staff', staff],
  ['mr/updates', updates],
  ['mr/wizard', wizard],
  ['mr/support', support],
  ['mr/desktop', desktop],
];

export const marathi: Dictionary = Object.fromEntries(marathiModules.flatMap(([, dictionary]) => Object.entries(dictionary)));
