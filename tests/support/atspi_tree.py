# SPDX-License-Identifier: GPL-3.0-or-later
"""Looking through what a program shows on the accessibility bus."""


def find(node, accept, descend=lambda node: True, depth=0):
    """The first accessible below node (itself included) that accept takes,
    looking below only the nodes that descend lets through."""
    if node is None or depth > 30:
        return None
    try:
        if accept(node):
            return node
        if not descend(node):
            return None
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), accept, descend, depth + 1)
            if found is not None:
                return found
    except Exception:  # an object that went away while we looked
        return None
    return None
