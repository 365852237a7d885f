#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace backoffice {
// The table editor's commands beside their bodies: crud_list, crud_save and
// crud_delete.
void register_table_editor_commands(core::Dispatcher& dispatcher);
}  // namespace backoffice
