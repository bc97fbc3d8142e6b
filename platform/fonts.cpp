// Font lookup lives in text.cpp for now.
