// What the console needs of the chat: its views, which the console hides when it opens.
#pragma once

struct View;

// The chat's input-line view and its full-screen text view; null until the chat
// created its views.
View* ChatInputView();
View* ChatFullScreenView();
