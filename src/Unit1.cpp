//---------------------------------------------------------------------------
// This unit is compiled with code page 950 as its execution character set, so the
// Chinese text below is stored as the code page 950 bytes that the window shows.
//---------------------------------------------------------------------------
#include "Unit1.h"
//---------------------------------------------------------------------------
TForm1 *Form1;

// Read in FormActivate; PaintBox1MouseMove needs it to count Y up from the bottom.
int ScreenHeight;
int MouseX, MouseY;
// Where the crosshair was last drawn, kept apart from the mouse position because the old lines
// vanish only when redrawn in exactly the same place.
int CrossX, CrossY;
// 1 when the next paint must first erase the lines at CrossX and CrossY, 0 when there is nothing
// to erase.
int CrossDrawn;
int PictureCount;
int LabelTop;

// The compiler checks the pointer in each pair but not the text, so renaming a member leaves its
// string behind.
const TPublished<TForm1> TForm1::Published("TForm1", {
    PublishedField("Panel1", &TForm1::Panel1),
    PublishedField("Image1", &TForm1::Image1),
    PublishedField("Image2", &TForm1::Image2),
    PublishedField("Image3", &TForm1::Image3),
    PublishedField("PaintBox1", &TForm1::PaintBox1),
    PublishedField("Label1", &TForm1::Label1),
    PublishedField("Timer1", &TForm1::Timer1),
    PublishedMethod("FormClose", &TForm1::FormClose),
    PublishedMethod("FormMouseMove", &TForm1::FormMouseMove),
    PublishedMethod("FormActivate", &TForm1::FormActivate),
    PublishedMethod("FormMouseDown", &TForm1::FormMouseDown),
    PublishedMethod("FormResize", &TForm1::FormResize),
    PublishedMethod("PaintBox1MouseDown", &TForm1::PaintBox1MouseDown),
    PublishedMethod("PaintBox1MouseMove", &TForm1::PaintBox1MouseMove),
    PublishedMethod("PaintBox1Paint", &TForm1::PaintBox1Paint),
    PublishedMethod("Timer1Timer", &TForm1::Timer1Timer),
});
//---------------------------------------------------------------------------
__fastcall TForm1::TForm1(TComponent *Owner) : TForm(Owner)
{
    // The text starts just below the screen and scrolls up into view.
    LabelTop = Screen->Height;

    // The label moves as one block, so the blank lines in the text are what spaces its parts.
    AnsiString Message = "曾經年輕 ~ 曾經夢想...\n";
    Message = Message + "總是以為 ... 愛是那麼的美麗~\n";
    Message = Message + "...\n";
    Message = Message + "...\n就這樣~ 來到了學子的殿堂~\n";
    Message = Message + "用盡一切的努力 ... 實現我的夢想\n\n";
    Message = Message + "勇敢去愛~勇敢去做~\n";
    Message = Message + "總有一天~\n\n";
    Message = Message + "我的夢想~~~終將實現!!\n\n\n\n\n";
    Message = Message + "或許~ 您今天帶著歡笑回家~\n";
    Message = Message + "此時~此刻~此景~\n";
    Message = Message + "願上帝敞開您的心扉\n\n";
    Message = Message + "就在這一刻!!\n";
    Message = Message + "我分享了您的一切!!\n\n";
    Message = Message + "就在這一刻!!\n";

    Label1->Caption = Message;
    Label1->Left = 550;
    Label1->Top = LabelTop;
    Timer1->Enabled = true;
}
//---------------------------------------------------------------------------
void __fastcall TForm1::FormResize(TObject *Sender)
{
    // The panel sits centred on the bottom edge: 400 wide in a form of 1024, its Left is (1024 -
    // 400) / 2 = 312.
    Panel1->Top = Form1->Height - Panel1->Height;
    Panel1->Left = (Form1->Width - Panel1->Width) / 2;
    PaintBox1->Width = Screen->Width;
    PaintBox1->Height = Screen->Height;
}
//---------------------------------------------------------------------------
void __fastcall TForm1::FormActivate(TObject *Sender)
{
    ScreenHeight = Screen->Height;
    PictureCount = 0;
    CrossDrawn = 0;
    PaintBox1->Canvas->Pen->Color = static_cast<TColor>(0x0FBB50);
    PaintBox1->Canvas->Pen->Width = 1;
    // The counters and the pen are set before this, because the thread runs alongside the form
    // from Resume on.
    SaverThread = new TSaverThread(Handle != 0);
    SaverThread->Resume();
}
//---------------------------------------------------------------------------
void __fastcall TForm1::FormMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift,
                                      int X, int Y)
{
    Form1->Close();
}
//---------------------------------------------------------------------------
void __fastcall TForm1::PaintBox1MouseDown(TObject *Sender, TMouseButton Button,
                                           TShiftState Shift, int X, int Y)
{
    // Clicks on the paint box go to it and not to the form, so it needs its own way to close.
    Form1->Close();
}
//---------------------------------------------------------------------------
void __fastcall TForm1::FormMouseMove(TObject *Sender, TShiftState Shift, int X, int Y)
{
}
//---------------------------------------------------------------------------
void __fastcall TForm1::FormClose(TObject *Sender, TCloseAction &Action)
{
    Timer1->Enabled = false;
    // Terminate only sets the thread's Terminated flag and does not wait, so the thread may still
    // be running when this returns.
    if (SaverThread)  // none when it could not be created
        SaverThread->Terminate();
}
//---------------------------------------------------------------------------
void __fastcall TForm1::Timer1Timer(TObject *Sender)
{
    int h = Label1->Height;
    // Starts over once the label's bottom is more than 5 pixels above the screen. With a height of
    // 600, a LabelTop of -603 gives -3 and moves on to -606; that gives -6 and resets. The reset
    // tick leaves the label where it is, and the next one places it 3 pixels above the screen's
    // bottom edge.
    if (h + LabelTop < -5) {
        LabelTop = Screen->Height;
    } else {
        LabelTop = LabelTop - 3;
        Label1->Top = LabelTop;
    }
}
//---------------------------------------------------------------------------
void __fastcall TForm1::PaintBox1MouseMove(TObject *Sender, TShiftState Shift, int X, int Y)
{
    MouseX = X;
    MouseY = Y;
    PaintBox1Paint(Sender);
    // Y is shown counted from the bottom: on a screen 1080 high, a Y of 100 reads 980.
    Panel1->Caption = "座標：" + IntToStr(X) + "," + IntToStr(ScreenHeight - Y) +
                      "  ... 按下滑鼠左鍵即可結束...    powered by Tavro Message";
}
//---------------------------------------------------------------------------
void __fastcall TForm1::PaintBox1Paint(TObject *Sender)
{
    TCanvas *Canvas = PaintBox1->Canvas;
    // Drawing the same line twice with pmNotXor restores the pixels, so this erases the old cross.
    // It relies on the mode an earlier call set, and on the same pen and end points as the drawing
    // below. A move from (100, 200) to (110, 200) redraws x = 100 and y = 200, then draws x = 110
    // and y = 200.
    if (CrossDrawn == 1) {
        Canvas->MoveTo(0, CrossY);
        Canvas->LineTo(1500, CrossY);
        Canvas->MoveTo(CrossX, 0);
        Canvas->LineTo(CrossX, 1300);
    }
    if (CrossDrawn == 0)
        CrossDrawn = 1;
    // The colour seen depends on what lies beneath: the pen's own over white, its inverse over
    // black.
    Canvas->Pen->Mode = pmNotXor;
    Canvas->MoveTo(0, MouseY);
    Canvas->LineTo(1500, MouseY);
    Canvas->MoveTo(MouseX, 0);
    Canvas->LineTo(MouseX, 1300);
    CrossX = MouseX;
    CrossY = MouseY;
}
//---------------------------------------------------------------------------
void __fastcall TForm1::RotatePictures(TObject *Sender)
{
    PictureCount++;
    // Counting from 0, phases 1 and 2 show all three images, 3 hides Image2, 4 hides Image3 and 0
    // hides Image1; then the cycle repeats.
    int Phase = PictureCount % 5;
    Image1->Visible = Phase != 0;
    Image2->Visible = Phase != 3;
    Image3->Visible = Phase != 4;

    // The repaint wipes out the crosshair, so it is drawn afresh, without an erase first.
    Form1->Refresh();
    PaintBox1->Refresh();
    CrossDrawn = 0;
    PaintBox1Paint(Sender);
}
//---------------------------------------------------------------------------
