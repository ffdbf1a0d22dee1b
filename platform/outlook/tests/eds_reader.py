# An independent reader and writer of the desktop's contacts, through libebook's introspection.
#   books                        -> "book|<uid>|<name>|default" lines
#   dump <book uid>              -> "contact|<uid>|<FN>|<ORG>|<home fax>" and "list|<uid>|<FN>|<member uids>"
#   add <book uid> <fn> <org> <fax>        -> the new contact's uid
#   addlist <book uid> <name> <member uid> -> the new list's uid
import sys
import gi
gi.require_version('EDataServer', '1.2')
gi.require_version('EBook', '1.2')
gi.require_version('EBookContacts', '1.2')
from gi.repository import EDataServer, EBook, EBookContacts

registry = EDataServer.SourceRegistry.new_sync(None)


def client(uid):
    return EBook.BookClient.connect_sync(registry.ref_source(uid), 1, None)


def members(contact):
    text = contact.to_string(EBookContacts.VCardFormat(1)).replace('\r\n ', '').replace('\n ', '')
    out = []
    for line in text.splitlines():
        head = line.split(':', 1)[0]
        if head.upper().startswith('EMAIL'):
            for param in head.split(';')[1:]:
                name, _, value = param.partition('=')
                if name.upper() == 'X-EVOLUTION-DEST-CONTACT-UID':
                    out.append(value.strip('"'))
    return out


def escape(value):
    return value.replace('\\', '\\\\').replace(',', '\\,').replace(';', '\\;')


def text(contact, name):
    return contact.get_property(name) or ''


command = sys.argv[1]
if command == 'books':
    default = registry.ref_default_address_book().get_uid()
    for s in registry.list_enabled(EDataServer.SOURCE_EXTENSION_ADDRESS_BOOK):
        print('book|%s|%s|%s' % (s.get_uid(), s.get_display_name(), 'default' if s.get_uid() == default else ''))
elif command == 'dump':
    ok, contacts = client(sys.argv[2]).get_contacts_sync('(contains "x-evolution-any-field" "")', None)
    lines = []
    for c in contacts:
        if c.get_property('list'):
            lines.append('list|%s|%s|%s' % (c.get_property('id'), text(c, 'full-name'), ','.join(members(c))))
        else:
            lines.append('contact|%s|%s|%s|%s' % (c.get_property('id'), text(c, 'full-name'), text(c, 'org'), text(c, 'home-fax')))
    print('\n'.join(sorted(lines)))
elif command == 'add':
    card = 'BEGIN:VCARD\nVERSION:3.0\nFN:%s\nORG:%s\nTEL;TYPE=HOME,FAX:%s\nEND:VCARD\n' % tuple(escape(a) for a in sys.argv[3:6])
    ok, uid = client(sys.argv[2]).add_contact_sync(EBookContacts.Contact.new_from_vcard(card), 0, None)
    print(uid)
elif command == 'addlist':
    card = ('BEGIN:VCARD\nVERSION:3.0\nFN:%s\nX-EVOLUTION-LIST:TRUE\n'
            'EMAIL;X-EVOLUTION-DEST-CONTACT-UID=%s:m@example.org\nEND:VCARD\n') % (escape(sys.argv[3]), sys.argv[4])
    ok, uid = client(sys.argv[2]).add_contact_sync(EBookContacts.Contact.new_from_vcard(card), 0, None)
    print(uid)
