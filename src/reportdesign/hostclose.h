#pragma once

class QWidget;

// Ends the host window of a content widget: a host dialog is accepted or rejected, so that its
// exec() returns the matching code; any other host is closed.
void closeContentHost(QWidget* content, bool accepted);
