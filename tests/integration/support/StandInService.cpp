/*
 * Connects to a bus address, registers each object with the shared handlers and handlerData, then
 * asks for the well-known name. GLib delivers the name-acquired callback through the main context,
 * so ready() becomes true only after that context runs.
 */
#include "StandInService.h"

namespace testsupport {

StandInService::StandInService(const std::string& address, const char* name, const char* introspection, const GDBusInterfaceVTable& handlers,
    std::initializer_list<Object> objects, gpointer handlerData)
{
    // MESSAGE_BUS_CONNECTION registers with the bus, which owning a name needs. On failure every
    // member stays empty, and the destructor checks each one.
    m_connection = g_dbus_connection_new_for_address_sync(address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION), nullptr, nullptr, nullptr);
    if (!m_connection)
        return;
    m_node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    for (const auto& object : objects)
        g_dbus_connection_register_object(m_connection, object.path, m_node->interfaces[object.interface], &handlers, handlerData, nullptr, nullptr);
    m_owner = g_bus_own_name_on_connection(
        m_connection, name, G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer self) { static_cast<StandInService*>(self)->m_named = true; }, nullptr, this, nullptr);
}

StandInService::~StandInService()
{
    // Resources are released in the reverse order they were acquired.
    if (m_owner)
        g_bus_unown_name(m_owner);
    if (m_node)
        g_dbus_node_info_unref(m_node);
    if (m_connection)
        g_object_unref(m_connection);
}

} // namespace testsupport
