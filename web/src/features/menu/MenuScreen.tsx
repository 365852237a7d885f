import { Pencil, Plus, QrCode, Star } from 'lucide-react';
import { useReducer, useRef, useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { LoadSequence, listOf } from '../../shared/newest';
import { useLoad } from '../../shared/useLoad';
import { Loaded } from '../../shared/ui/Loaded';
import { isOn } from '../../shared/orders';
import { menuChanged, publishMenu } from '../../shared/qrmenu';
import { useFeatures, useSettings } from '../../shared/settings';
import { MenuImportButton } from '../../shared/menuimport/MenuImportButton';
import { useAction } from '../../shared/ui/action';
import { Dialog } from '../../shared/ui/Dialog';
import { Button, Card, PageTitle, Switch, TextInput, VegMark, tileKeys } from '../../shared/ui/controls';
import { CategoryDialog } from './CategoryDialog';
import { ItemDialog } from './ItemDialog';
import { MenuCsvButtons } from './MenuCsvButtons';
import { initialQrNotice, itemCount, listedItems, priceCell, qrNoticeReducer, type CategoryFilter } from './menu';
import type { AddonGroupRow, Category, Item } from '../../shared/records';
import './menu.css';

interface MenuLists {
  categories: Category[];
  items: Item[];
}

type Editing = { kind: 'category'; category?: Category } | { kind: 'item'; item?: Item };

/** Categories on the left, their items on the right, each edited in its own dialog. */
export function MenuScreen() {
  const t = useT();
  const run = useAction();
  const { gst } = useFeatures();
  const [filter, setFilter] = useState<CategoryFilter>('all');
  const [search, setSearch] = useState('');
  const [editing, setEditing] = useState<Editing | null>(null);
  const [qr, dispatchQr] = useReducer(qrNoticeReducer, initialQrNotice);
  const { reload: reloadSettings } = useSettings();
  const checks = useRef(new LoadSequence());

  const menu = useLoad('menu', async (): Promise<MenuLists> => {
    const [categories, items] = await Promise.all([api.listCategories(), api.listItems()]);
    const fresh = { categories: listOf(categories), items: listOf(items) };
    // The published QR menu is a copy of this menu: a check that fails counts as in step.
    const ticket = checks.current.begin();
    api
      .getSettings()
      .then((settings) => menuChanged(settings, fresh))
      .then(
        (stale) => checks.current.isNewest(ticket) && dispatchQr({ type: 'loaded', stale }),
        () => checks.current.isNewest(ticket) && dispatchQr({ type: 'loaded', stale: false }),
      );
    return fresh;
  });
  const load = menu.reload;
  const lists = menu.data;

  const updateQrMenu = async () => {
    dispatchQr({ type: 'publishing' });
    const done = await run(async () => {
      await publishMenu(await api.getSettings(), true);
      await reloadSettings();
      return true;
    }, t('QR menu updated'));
    dispatchQr({ type: done ? 'published' : 'failed' });
  };

  // The add-on chips of the item dialog; without them (unreadable) an item is still edited.
  const addonGroups = useLoad('addon-groups', async () => listOf<AddonGroupRow>(await api.crudList('addon_groups'))).data ?? [];

  const categories = lists?.categories ?? [];
  const items = lists?.items ?? [];
  const shown = listedItems(items, filter, search);
  const categoryName = (id: number | null) => categories.find((c) => c.id === id)?.name ?? '—';
  const close = () => setEditing(null);
  const quietly = async (action: () => Promise<unknown>) => {
    await run(action);
    await load();
  };

  const categoryRow = (id: CategoryFilter, name: string, count: number, category?: Category) => (
    <li key={id} className={filter === id ? 'menu-cat menu-cat-on' : 'menu-cat'}>
      <button
        type="button"
        aria-pressed={filter === id}
        className={category && !isOn(category.active) ? 'menu-cat-name menu-off' : 'menu-cat-name'}
        onClick={() => setFilter(id)}
      >
        <span>{name}</span>
        <span className="menu-count">{count}</span>
      </button>
      {category ? (
        <Button
          variant="ghost"
          className="menu-icon"
          aria-label={t('Edit {name}', { name: category.name })}
          title={t('Edit category')}
          onClick={() => setEditing({ kind: 'category', category })}
        >
          <Pencil size={15} aria-hidden />
        </Button>
      ) : null}
    </li>
  );

  return (
    <div className="menu">
      <PageTitle title={t('Menu')}>
        <MenuImportButton existing={items} onImported={() => void load()} />
        <MenuCsvButtons categories={categories} items={items} />
        <Button
          variant="primary"
          data-new=""
          title="Alt+N"
          aria-keyshortcuts="Alt+N"
          disabled={categories.length === 0}
          onClick={() => setEditing({ kind: 'item' })}
        >
          <Plus size={16} aria-hidden />
          {t('Add item')}
        </Button>
      </PageTitle>
      {qr.stale && !qr.open ? (
        <div className="menu-qr-banner" role="status">
          <QrCode size={18} aria-hidden />
          <span>{t('QR menu has changes not published yet. Customers still see the old menu.')}</span>
          <Button disabled={qr.busy} onClick={() => void updateQrMenu()}>
            {qr.busy ? t('Updating…') : t('Update QR menu')}
          </Button>
        </div>
      ) : null}
      <div className="menu-body">
        <Card className="menu-cats" role="navigation" aria-label={t('Categories')}>
          <div className="menu-panel-head">
            <h2>{t('Categories')}</h2>
            <Button variant="ghost" className="menu-icon" aria-label={t('New category')} title={t('New category')} onClick={() => setEditing({ kind: 'category' })}>
              <Plus size={16} aria-hidden />
            </Button>
          </div>
          <ul>
            {categoryRow('all', t('All Items'), items.length)}
            {categories.map((category) => categoryRow(category.id, category.name, itemCount(items, category.id), category))}
          </ul>
        </Card>
        <Card className="menu-items" role="region" aria-label={t('Menu Items')}>
          <div className="menu-panel-head">
            <h2>{t('Menu Items')}</h2>
            <TextInput
              type="search"
              data-search=""
              className="menu-search"
              aria-label={t('Search items')}
              placeholder={`${t('Search items…')}  ( / )`}
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
          </div>
          <Loaded load={menu}>{() => null}</Loaded>
          <div className="menu-table-wrap">
            <table className="list menu-table">
              <thead>
                <tr>
                  <th>{t('Item')}</th>
                  <th>{t('Code')}</th>
                  <th>{t('Category')}</th>
                  <th className="right">{t('Price')}</th>
                  {gst ? <th className="right">{t('GST')}</th> : null}
                  <th>{t('In stock')}</th>
                  <th title={t('Shown first on the billing screen today only')}>{t("Today's Special")}</th>
                  <th>
                    <span className="menu-hidden">{t('Edit')}</span>
                  </th>
                </tr>
              </thead>
              <tbody>
                {lists && shown.length === 0 ? (
                  <tr>
                    <td colSpan={gst ? 8 : 7} className="list-empty">
                      {t('No items')}
                    </td>
                  </tr>
                ) : null}
                {shown.map((item) => {
                  const price = priceCell(item);
                  const open = () => setEditing({ kind: 'item', item });
                  return (
                    <tr
                      key={item.id}
                      tabIndex={0}
                      data-tile=""
                      className="list-row-click"
                      onKeyDown={tileKeys(open)}
                    >
                      <td>
                        <span className="menu-item-name">
                          <VegMark veg={isOn(item.isVeg)} />
                          {item.name}
                        </span>
                      </td>
                      <td className="menu-code">{item.shortCode}</td>
                      <td>{categoryName(item.categoryId)}</td>
                      <td className="right" title={price.tooltip}>
                        <span className="menu-price">{price.price}</span>
                        {price.names ? <span className="menu-sizes">{price.names}</span> : null}
                      </td>
                      {gst ? <td className="right">{`${item.taxRate}%`}</td> : null}
                      <td>
                        <Switch
                          on={isOn(item.available)}
                          label={t('In stock: {name}', { name: item.name })}
                          onChange={(available) => quietly(() => api.saveItem({ ...item, available }))}
                        />
                      </td>
                      <td>
                        <Button
                          variant="ghost"
                          className={item.isSpecial ? 'menu-icon menu-star-on' : 'menu-icon'}
                          aria-pressed={item.isSpecial}
                          aria-label={t("Today's Special: {name}", { name: item.name })}
                          title={item.isSpecial ? t("Remove from Today's Special") : t("Mark as Today's Special")}
                          onClick={() => quietly(() => api.setSpecial(item.id, !item.isSpecial))}
                        >
                          <Star size={18} aria-hidden fill={item.isSpecial ? 'currentColor' : 'none'} />
                        </Button>
                      </td>
                      <td>
                        <Button variant="ghost" className="menu-icon" aria-label={t('Edit {name}', { name: item.name })} title={t('Edit item')} onClick={open}>
                          <Pencil size={15} aria-hidden />
                        </Button>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        </Card>
      </div>
      {editing?.kind === 'category' ? (
        <CategoryDialog
          category={editing.category}
          categoryCount={categories.length}
          onDeleted={() => setFilter('all')}
          onDone={load}
          onClose={close}
        />
      ) : null}
      {editing?.kind === 'item' ? (
        <ItemDialog item={editing.item} filter={filter} categories={categories} addonGroups={addonGroups} onDone={load} onClose={close} />
      ) : null}
      {qr.open && !editing ? (
        <Dialog
          title={t('Update the QR menu too?')}
          width="small"
          onClose={() => dispatchQr({ type: 'dismissed' })}
          footer={
            <>
              <Button variant="ghost" disabled={qr.busy} onClick={() => dispatchQr({ type: 'dismissed' })}>
                {t('Later')}
              </Button>
              <Button variant="primary" disabled={qr.busy} onClick={() => void updateQrMenu()}>
                {qr.busy ? t('Updating…') : t('Update QR menu')}
              </Button>
            </>
          }
        >
          <p>{t('You changed the menu. Customers scanning the table QR code still see the old menu until you update it.')}</p>
        </Dialog>
      ) : null}
    </div>
  );
}
