import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { listOf } from '../../shared/newest';
import type { Item, StockItem } from '../../shared/records';
import { ListTable, TextInput, VegMark } from '../../shared/ui/controls';
import { Loaded } from '../../shared/ui/Loaded';
import { useLoad } from '../../shared/useLoad';
import { fromPrice } from './inventory';
import { RecipeDialog } from './RecipeDialog';

/** Which menu items use which stock: the link that lets a settled bill take stock out. */
export function RecipesTab({ stock }: { stock: StockItem[] }) {
  const t = useT();
  const [search, setSearch] = useState('');
  const [open, setOpen] = useState<Item | null>(null);
  const loaded = useLoad('recipes', async () => {
    const [items, linked] = await Promise.all([api.listItems(), api.recipeItemIds()]);
    return { items: listOf<Item>(items), linked: new Set(listOf(linked)) };
  });
  const load = loaded.reload;
  const items = loaded.data?.items ?? [];
  const linked = loaded.data?.linked ?? new Set<number>();

  const needle = search.trim().toLowerCase();
  const shown = items.filter((item) => item.name.toLowerCase().includes(needle));
  const withRecipe = items.filter((item) => linked.has(item.id)).length;

  return (
    <>
      <div className="inventory-tools inventory-tools-start">
        <TextInput
          type="search"
          className="inventory-search"
          placeholder={t('Search menu items…')}
          aria-label={t('Search menu items…')}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <span className="inventory-muted">
          {t('{n} of {total} {total|item|items} {n|has|have} a recipe. Stock is deducted automatically when a bill is settled.', {
            n: withRecipe,
            total: items.length,
          })}
        </span>
      </div>
      {stock.length === 0 ? <p className="inventory-notice">{t('Add stock items first (Stock tab), then link them here.')}</p> : null}
      <Loaded load={loaded}>{() => null}</Loaded>
      <div className="inventory-scroll">
        <ListTable
          head={[t('Menu item'), t('Recipe'), { label: t('Price'), right: true }]}
          onRow={(row) => setOpen(shown.find((item) => item.id === row.key) ?? null)}
          rows={shown.map((item) => ({
            key: item.id,
            cells: [
              <span className="inventory-item">
                <VegMark veg={Boolean(item.isVeg)} />
                {item.name}
              </span>,
              linked.has(item.id) ? (
                <span className="inventory-badge inventory-badge-on">{t('Linked')}</span>
              ) : (
                <span className="inventory-badge">{t('Not set')}</span>
              ),
              formatMoney(fromPrice(item)),
            ],
          }))}
        />
      </div>
      {open ? <RecipeDialog item={open} stock={stock} onSaved={load} onClose={() => setOpen(null)} /> : null}
    </>
  );
}
