import {
  BookOpen,
  CalendarClock,
  ChefHat,
  ClipboardList,
  LayoutGrid,
  Package,
  Receipt,
  Settings,
  SquareStack,
  Users,
  UserCog,
  Wallet,
  BarChart3,
  type LucideIcon,
} from 'lucide-react';
import type { ComponentType } from 'react';
import type { PageId } from '../../shared/navigation';
import { CustomersScreen } from '../../features/customers/CustomersScreen';
import { DayCloseScreen } from '../../features/dayclose/DayCloseScreen';
import { ExpensesScreen } from '../../features/expenses/ExpensesScreen';
import { FloorScreen } from '../../features/floor/FloorScreen';
import { InventoryScreen } from '../../features/inventory/InventoryScreen';
import { KitchenScreen } from '../../features/kitchen/KitchenScreen';
import { OrdersScreen } from '../../features/orders/OrdersScreen';
import { MenuScreen } from '../../features/menu/MenuScreen';
import { ReportsScreen } from '../../features/reports/ReportsScreen';
import { ReservationsScreen } from '../../features/reservations/ReservationsScreen';
import { SettingsScreen } from '../../features/settings/SettingsScreen';
import { StaffScreen } from '../../features/staff/StaffScreen';
import { TableSetupScreen } from '../../features/tables/TableSetupScreen';

export interface Page {
  id: PageId;
  label: string;
  icon: LucideIcon;
  place: 'main' | 'more';
  /** The screen; a page without one is not offered yet. */
  screen?: ComponentType;
}

/** Main bar first, then the "More" menu, each in this order. */
export const pages: readonly Page[] = [
  { id: 'floor', label: 'Tables', icon: LayoutGrid, place: 'main', screen: FloorScreen },
  { id: 'orders', label: 'Orders', icon: Receipt, place: 'main', screen: OrdersScreen },
  { id: 'kitchen', label: 'Kitchen', icon: ChefHat, place: 'main', screen: KitchenScreen },
  { id: 'customers', label: 'Customers', icon: Users, place: 'main', screen: CustomersScreen },
  { id: 'reports', label: 'Reports', icon: BarChart3, place: 'main', screen: ReportsScreen },
  { id: 'dayclose', label: 'Day Close', icon: Wallet, place: 'more', screen: DayCloseScreen },
  { id: 'expenses', label: 'Expenses', icon: ClipboardList, place: 'more', screen: ExpensesScreen },
  { id: 'reservations', label: 'Reservations', icon: CalendarClock, place: 'more', screen: ReservationsScreen },
  { id: 'menu', label: 'Menu', icon: BookOpen, place: 'more', screen: MenuScreen },
  { id: 'inventory', label: 'Inventory', icon: Package, place: 'more', screen: InventoryScreen },
  { id: 'tables', label: 'Table Setup', icon: SquareStack, place: 'more', screen: TableSetupScreen },
  { id: 'staff', label: 'Staff', icon: UserCog, place: 'more', screen: StaffScreen },
  { id: 'settings', label: 'Settings', icon: Settings, place: 'more', screen: SettingsScreen },
];

/** Ctrl+1 … Ctrl+9. */
export const digitPages: readonly PageId[] = [
  'floor',
  'orders',
  'kitchen',
  'customers',
  'reports',
  'dayclose',
  'expenses',
  'reservations',
  'menu',
];

export interface Offered {
  main: Page[];
  more: Page[];
}

/** The pages this user gets: built, allowed, and the kitchen only while the KOT system is on. */
export function offeredPages(
  canSee: (page: string) => boolean,
  kot: boolean,
  all: readonly Page[] = pages,
): Offered {
  const offered = all.filter((page) => page.screen && canSee(page.id) && (page.id !== 'kitchen' || kot));
  return { main: offered.filter((p) => p.place === 'main'), more: offered.filter((p) => p.place === 'more') };
}

export function isOffered(offered: Offered, id: PageId): boolean {
  return offered.main.some((p) => p.id === id) || offered.more.some((p) => p.id === id);
}

/** The page a view lands on: its own when offered, else the first sensible one. */
export function pageShown(offered: Offered, wanted: PageId): PageId {
  if (isOffered(offered, wanted)) return wanted;
  if (isOffered(offered, 'floor')) return 'floor';
  return offered.main[0]?.id ?? offered.more[0]?.id ?? 'floor';
}

/**
 * How many main entries fit: drop them from the right while the shown entries
 * plus the widest form of the "More" button are wider than the bar.
 */
export function fitMainBar(mainWidths: readonly number[], moreWidth: number, barWidth: number, moreEntries: number): number {
  let shown = mainWidths.length;
  const total = (n: number) => {
    let sum = 0;
    for (let i = 0; i < n; i++) sum += mainWidths[i];
    return sum + (n < mainWidths.length || moreEntries > 0 ? moreWidth : 0);
  };
  while (shown > 0 && total(shown) > barWidth) shown--;
  return shown;
}
